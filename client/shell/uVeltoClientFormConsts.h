#pragma once

#include <string>

// Whether the server runs as the laptop edition, as the main window last
// learnt it after a login (false until then). Set on the window thread;
// read from any thread.
bool LaptopModeEnabled();
void SetLaptopModeEnabled(bool value);

// The edition's name for the About box: "Service" for the laptop edition,
// "Standard" otherwise.
std::string GetLaptopModeAsString();
