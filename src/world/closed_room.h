// Enterable rooms: at most one is current; every change of the current room is announced.
#pragma once

#include "platform/engine.h"

class ClosedRoom : public Engine::Component {
public:
    static ClosedRoom* Current() { return m_current.Get(); }
    // A different value raises OnChangeCurrent with it.
    static void SetCurrent(ClosedRoom* room);
    // Listeners with the new current room, or none on leaving.
    static Engine::Event<ClosedRoom*>& OnChangeCurrent();

    bool CanEnter() const { return Current() != this; }
    void Enter();
    void Exit();

private:
    static inline Engine::Ref<ClosedRoom> m_current;
};
