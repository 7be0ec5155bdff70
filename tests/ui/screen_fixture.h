#pragma once

#include "support/fake_services.h"
#include "support/fake_ui_host.h"

#include <memory>

namespace quenvo::test {

// The services over fakes on virtual time and a scripted host, for screen states to work with.
struct ScreenFixture : FakeServices {
    FakeUiHost host;

    // `withPin` false gives the first start (needsSetup).
    explicit ScreenFixture(bool withPin = true, bool biometricsOn = false)
        : FakeServices(withPin ? Start::locked : Start::firstStart, biometricsOn) {}

    // A new screen state over the services and the host, opened.
    template<typename State> std::unique_ptr<State> open() {
        auto screen = std::make_unique<State>();
        screen->attach(*services, host);
        return screen;
    }
};

} // namespace quenvo::test
