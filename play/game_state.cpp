// The one game state.
#include "play/game_state.h"

// Defines the shared state and its partial per-game reset.
GameState Game;

void ResetGameState() {
  // Trail entries count from 1, so 0 means none yet.
  Game.StepNo = 0;
  Game.TrailLength = 0;
  Game.HeadX1 = 0;
  Game.HeadY1 = 0;
  Game.HeadX2 = 0;
  Game.HeadY2 = 0;
  Game.HitSelf = 0;
  Game.CandidateBlocked = 0;
}
