#pragma once
// The device model and operating system name, as the feedback mail reports them.
#include <string>

std::string DeviceModel();
std::string OperatingSystemName();
