// Android's entry: SDL's activity calls SDL_main in libmain.so, which runs the game's own main
// (app/burstwood.cpp, built there as BurstwoodMain). Empty on the desktop.
#ifdef __ANDROID__
#include <SDL.h>
#include <SDL_main.h>

int BurstwoodMain(int argc, char* argv[]);

extern "C" int SDL_main(int argc, char* argv[]) { return BurstwoodMain(argc, argv); }
#endif
