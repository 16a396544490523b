#pragma once
// Registers the component types of the specials and their effects with the engine, so templates
// can name them, and plugs the specials' area skills into BlockBase. Safe to call more than once.
#include "board/BlockBase.h"

void RegisterSpecialComponents();

// The area skills, the rainbow skills and the laser (blocks/BlockBaseSkills.cpp).
BlockBase::Skills SpecialSkills();
