// The window's words for why a command failed: the tool's own reason in
// Chinese, followed by the system's own text when the system said why
// ("端口已断开 (read: Input/output error)"). Shown beside the boxes' and the
// status bar's fixed texts, never instead of them.
#pragma once

#include <QString>

#include "platform/os_error.h"
#include "protocol/failure.h"

namespace lcdpic::window {

QString FailureReason(const protocol::TFailure& failure);

// " (read: Input/output error)", or nothing when the system gave no reason.
QString CauseWords(const platform::OsError& cause);

// The status bar after the line of `path` went away: "端口已断开: PATH" and
// the system's reason when known.
QString LostPortStatus(const QString& path, const platform::OsError& cause);

}  // namespace lcdpic::window
