#pragma once

#include "platform/plugin_api/camera_scanner.h"

#include <functional>
#include <memory>

namespace quenvo::test {

// Cameras that come and go when the test says, opened into sessions whose error and torch
// the test chooses. Frames are never delivered: screen tests hand detections to the screen.
class FakeCameraScanner : public platform::CameraScanner {
public:
    struct State {
        int cameras = 1;
        platform::CameraError error = platform::CameraError::none;
        bool torch = false;
        // Sessions open now, and ever opened.
        int open = 0;
        int opened = 0;
        bool torchOn = false;
        std::function<void()> onCamerasChanged;
    };

    class FakeSession : public Session {
    public:
        FakeSession(std::shared_ptr<State> state, SessionEvents events)
            : _state(std::move(state))
            , _events(std::move(events)) {
            ++_state->open;
            ++_state->opened;
        }
        ~FakeSession() override { --_state->open; }
        platform::CameraError error() const override { return _state->error; }
        bool hasTorch() const override { return _state->torch; }
        bool torchOn() const override { return _state->torchOn; }
        void setTorch(bool on) override {
            if (_state->torch) _state->torchOn = on;
        }
        void showIn(QObject *) override {}
        void requestFrame() override {}

    private:
        std::shared_ptr<State> _state;
        SessionEvents _events;
    };

    class FakeSubscription : public Subscription {
    public:
        explicit FakeSubscription(std::shared_ptr<State> state)
            : _state(std::move(state)) {}
        ~FakeSubscription() override { _state->onCamerasChanged = nullptr; }

    private:
        std::shared_ptr<State> _state;
    };

    std::shared_ptr<State> state = std::make_shared<State>();

    // Plugs cameras in or out; the watch hears of it.
    void setCameras(int count) {
        state->cameras = count;
        if (state->onCamerasChanged) state->onCamerasChanged();
    }

    bool hasCamera() const override { return state->cameras > 0; }
    std::unique_ptr<Subscription> watchCameras(std::function<void()> onChange) override {
        state->onCamerasChanged = std::move(onChange);
        return std::make_unique<FakeSubscription>(state);
    }
    std::unique_ptr<Session> open(SessionEvents events) override {
        return std::make_unique<FakeSession>(state, std::move(events));
    }
};

} // namespace quenvo::test
