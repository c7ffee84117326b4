#pragma once
// Plain words for an exception that ended a handler early.
#include <exception>
#include <string>

// The message for the user when doing `action` ("apply the filter") threw
// `failure`: running out of memory is told as such; any other error with
// its own short reason. Null `action` reads as "finish this action".
std::string HandlerFailureText(const char* action, std::exception_ptr failure);
