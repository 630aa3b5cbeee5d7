/*
 * Passes messages to the platform log, one level per method, so its console level and sinks apply
 * to them.
 */
#include "engine/OakUtils.h"

#include "engine/Logger.h"

void OakUtils::Log(std::string_view text)
{
    Oak::Logger::Write(Oak::LogLevel::Info, text);
}

void OakUtils::LogWarning(std::string_view text)
{
    Oak::Logger::Write(Oak::LogLevel::Warning, text);
}

void OakUtils::LogError(std::string_view text)
{
    Oak::Logger::Write(Oak::LogLevel::Error, text);
}
