package org.burstwood.game;

import org.libsdl.app.SDLActivity;

// SDL's activity runs the game's native main (libmain.so); this names the libraries it loads first.
public class BurstwoodActivity extends SDLActivity {
    @Override
    protected String[] getLibraries() {
        return new String[] {"c++_shared", "SDL2", "SDL2_image", "SDL2_mixer", "SDL2_ttf", "main"};
    }
}
