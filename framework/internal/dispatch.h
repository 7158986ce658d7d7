// The one way into the framework from the toolkit (framework internal):
// every toolkit callback runs its handler through Dispatch
// (framework/toolkit.cpp). Implemented in framework/application.cpp.
#pragma once

#include <functional>

namespace fw {

// Runs fn; an exception that leaves it is reported (the error box, or the
// diagnostic output when there is no application) and goes no further.
void Dispatch(const std::function<void()>& fn);

}  // namespace fw
