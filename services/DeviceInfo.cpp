/*
 * Builds each string from a fresh uname call and answers "unknown" when that call fails.
 */
#include "services/DeviceInfo.h"

#include <sys/utsname.h>

std::string DeviceModel() {
  utsname u{};
  if (uname(&u) != 0) return "unknown";
  return std::string(u.machine);
}

std::string OperatingSystemName() {
  utsname u{};
  if (uname(&u) != 0) return "unknown";
  return std::string(u.sysname) + " " + u.release;
}
