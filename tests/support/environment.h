#pragma once

// Sets and unsets the environment variables a test maps ports and machines
// with. In a Qt test program, Qt Test's watchdog thread reads the
// environment as each test function starts, under Qt's lock: the change
// then goes under the same lock, or the two race (a crash in getenv while
// setenv moves the table).
#include <cstdlib>
#include <string>

#ifdef QT_CORE_LIB
#include <QByteArray>
#include <QtGlobal>
#endif

namespace zelk20::test {

inline void set_variable(const std::string& name, const std::string& value) {
#ifdef QT_CORE_LIB
    qputenv(name.c_str(), QByteArray::fromStdString(value));
#else
    ::setenv(name.c_str(), value.c_str(), 1);
#endif
}

inline void unset_variable(const std::string& name) {
#ifdef QT_CORE_LIB
    qunsetenv(name.c_str());
#else
    ::unsetenv(name.c_str());
#endif
}

}  // namespace zelk20::test
