// Anchors the game library so that it links while subsystem folders are still empty.
namespace Game {
const char* ProductName() { return "Overcity"; }
}  // namespace Game
