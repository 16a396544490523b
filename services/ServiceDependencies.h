#pragma once
// The platform check that the analytics and remote-configuration services can run. The local
// services need nothing, so the default answers yes; tests replace it to take the other paths.
#include <functional>
#include <string>

class ServiceDependencies {
 public:
  virtual ~ServiceDependencies() = default;
  // Synchronous check.
  virtual bool Available() { return true; }
  // Asynchronous fix; `done` may run on another thread, with the status text of the service.
  virtual void Fix(std::function<void(const std::string& status)> done) { done("Available"); }
};
