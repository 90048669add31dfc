#ifndef LISTGEN_TESTS_SCOPED_ENVIRONMENT_H_
#define LISTGEN_TESTS_SCOPED_ENVIRONMENT_H_

#include <cstdlib>
#include <string>

namespace listgen::testing {

/// Sets an environment variable for the lifetime of the object; an empty
/// value, and the end of the object, unset it.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) { Set(value); }
  ~ScopedVariable() { Set(""); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  void Set(const std::string& value) {
#ifdef _WIN32
    _putenv_s(name_, value.c_str());
#else
    if (value.empty()) {
      unsetenv(name_);
    } else {
      setenv(name_, value.c_str(), 1);
    }
#endif
  }
  const char* name_;
};

}  // namespace listgen::testing

#endif  // LISTGEN_TESTS_SCOPED_ENVIRONMENT_H_
