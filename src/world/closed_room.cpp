/*
 * Moves one shared reference between rooms. Entering a room while another is current exits that
 * one first, so listeners hear null and then the new room; setting the same room again stays
 * silent.
 */
#include "world/closed_room.h"

Engine::Event<ClosedRoom*>& ClosedRoom::OnChangeCurrent() {
    static Engine::Event<ClosedRoom*> event;
    // The static initializer runs once, so repeated calls add a single reset hook.
    static const bool registered = (Engine::Runtime::AddResetHook([] {
                                        event.Clear();
                                        m_current.Reset();
                                    }),
                                    true);
    (void)registered;
    return event;
}

void ClosedRoom::SetCurrent(ClosedRoom* room) {
    if (m_current.Get() == room) return;
    m_current = room;
    OnChangeCurrent().Raise(room);
}

void ClosedRoom::Enter() {
    if (!CanEnter()) return;
    if (ClosedRoom* current = Current()) current->Exit();
    SetCurrent(this);
}

void ClosedRoom::Exit() {
    if (Current() == this) SetCurrent(nullptr);
}

ENGINE_REGISTER(ClosedRoom);
