#pragma once
// Registers the booster holder, the slot widget and the seven booster effects with the templates.
void RegisterBoosterComponents();
