// The default run's look at the city's traffic: past the traffic manager's
// 10 s start the cars drive their lanes, two of them queue at the junction's
// red light and honk, two crimes make one wanted star, and the police car it
// brings chases the standing hero until its officer gets out. Lines marked
// `traffic` tell each of these.
#pragma once

namespace Engine {
class Runtime;
}

namespace App {
void WatchTraffic(Engine::Runtime& runtime, double frameSeconds);
}  // namespace App
