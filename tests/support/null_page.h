#pragma once

#include "core/automation/page.h"

namespace rx42::testing {

// A page that takes every script and answers none: for benchmarks that feed the robot its
// answers by hand.
class NullPage final : public Page {
public:
    void execute_in_main_frame(const QString&) override {}
    quint64 execute_for_answer(const QString&) override { return ++scripts_; }
    void execute_as_typed(const QString&) override {}

private:
    quint64 scripts_ = 0;
};

}  // namespace rx42::testing
