#pragma once
// Registers the template component types of the screens (windows, popups, map, sound) by name.
// Called once by the game's entry and by tests before templates are built; safe to call again.
void RegisterUiComponents();
