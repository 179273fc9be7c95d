// The runner's scripted session in the game scene: the hero takes the first
// quest at its marker, reaches its point, makes its kills and closes the
// completion panel, each step through the game's own objects and answers.
#pragma once

#include <string>

namespace App {

class QuestSession {
public:
    // One look at the scene after a frame; acts when the quest is ready for
    // the next step. Does nothing outside a scene with the quest hub.
    void Step();
    bool Done() const { return step_ == StepKind::Done; }

private:
    enum class StepKind { ToMarker, Answer, ToPoint, Kills, ClosePanel, Done };
    void Say(const std::string& text) const;
    StepKind step_ = StepKind::ToMarker;
    std::string quest_ = "Q1";
    int waited_ = 0;
    bool marksTold_ = false;
    float lastLine_ = -1;
};

}  // namespace App
