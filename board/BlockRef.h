#pragma once
// A remembered block, for headers that keep one without needing the whole block (its members are
// defined in board/BlockBase.h).
#include <cstdint>

#include "engine/Ref.h"

class BlockBase;

// A remembered block that knows when it went back to the pool (or came out as another block).
// The Ref stays safe to ask after the block is freed; IsAlive adds the block's own rule (a block
// that is clearing is gone too).
struct BlockRef {
  eng::Ref<BlockBase> block;
  std::uint32_t life = 0;
  BlockRef() = default;
  inline explicit BlockRef(BlockBase* b);
  inline BlockBase* Get() const;  // null once that life is over or the block began its clear
};
