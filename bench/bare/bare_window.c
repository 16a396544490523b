/* The floor the game is measured against: a window with the game's renderer flags that only
 * clears and presents, about 60 times a second, until it is closed (or after --frames N).
 * Prints the wall clock of its first presented frame, so a script can time the start-up. */
#include <SDL.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static double NowSeconds(void) {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
  long frames = 0;
  for (int i = 1; i + 1 < argc; ++i)
    if (strcmp(argv[i], "--frames") == 0) frames = strtol(argv[i + 1], NULL, 10);
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    fprintf(stderr, "bare_window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("Bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 540, 960,
                                        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_Renderer* renderer =
      window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC) : NULL;
  if (!renderer) {
    fprintf(stderr, "bare_window: %s\n", SDL_GetError());
    return 1;
  }
  const Uint64 freq = SDL_GetPerformanceFrequency();
  for (long f = 0; frames <= 0 || f < frames; ++f) {
    const Uint64 start = SDL_GetPerformanceCounter();
    SDL_Event e;
    int quit = 0;
    while (SDL_PollEvent(&e))
      if (e.type == SDL_QUIT) quit = 1;
    if (quit) break;
    SDL_SetRenderDrawColor(renderer, 26, 33, 46, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    if (f == 0) {
      printf("first frame presented at %.6f\n", NowSeconds());
      fflush(stdout);
    }
    const double spent = (double)(SDL_GetPerformanceCounter() - start) / (double)freq;
    if (spent < 1.0 / 60 - 0.001) SDL_Delay((Uint32)((1.0 / 60 - spent) * 1000));
  }
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
