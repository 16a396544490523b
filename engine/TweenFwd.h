#pragma once
// Handles of value animations, for a header that keeps one without starting any (engine/Tween.h).
#include <memory>

namespace eng {

class Tween;
class TweenSequence;
using TweenPtr = std::shared_ptr<Tween>;
using SequencePtr = std::shared_ptr<TweenSequence>;

}  // namespace eng
