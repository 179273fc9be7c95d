/*
 * Registers the component that holds a circuit's checkpoint nodes.
 */
#include "vehicles/race_track_point_click.h"

namespace Code::Game::Race::RaceTrackManager {
ENGINE_REGISTER(RaceTrackPointClick);
}
