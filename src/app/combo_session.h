// The runner's combo steps in the game scene, after the quest session: three
// punch kills a second apart build a combo whose meter and buffs are told,
// then the hero is given an armour item and a shot empties the armour,
// which refills from it.
#pragma once

#include <string>

namespace App {

class ComboSession {
public:
    // One look after a frame; starts once `ready` holds.
    void Step(bool ready);

private:
    void Say(const std::string& text) const;
    void Punch();
    int kills_ = 0;
    bool armourDone_ = false;
    float next_ = -1;
    std::string lastMeter_;
};

}  // namespace App
