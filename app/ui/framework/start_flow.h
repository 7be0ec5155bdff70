#pragma once

#include <QCoroTask>

namespace quenvo {

// Starts `flow` with nobody waiting for it: the one way to start a flow from a click, a timer
// or a notification. The flow runs on by itself until its end (it holds what it needs and
// checks that its screen is still shown after every wait). What it throws has nobody left to
// reach, so it is written to the debug output.
void startFlow(QCoro::Task<> flow);

} // namespace quenvo
