/*
 * Hands the message to std::runtime_error, which keeps a copy for what().
 */
#include "http/message_failure.h"

MessageFailure::MessageFailure(const std::string& message) : std::runtime_error(message) {}
