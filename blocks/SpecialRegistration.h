#pragma once
// Registers the component types of the specials, their effects and the mascot hook with the
// engine, so templates can name them. Safe to call more than once.
void RegisterSpecialComponents();
