// Entry point: start-up, then the engine's run loop.
#include "engine/log.hpp"

int main() {
  engine::Logf("Starting game... (V1.0.2)");
  return 0;
}
