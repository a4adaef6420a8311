#pragma once
// Three blocks of settings that drawing files of older versions carry in their
// header and that nothing reads any more. The reader steps over them so the
// stream stays in step; the writer never writes them.

class CQvStream;

/// Versions 101..132: flags, five or six values and a counted list of entries.
bool ReadObsoleteBlock1(CQvStream& s);
/// Versions 129..154: a flag, a counted list of (value, number) pairs and, from
/// 135, a trailer.
bool ReadObsoleteBlock2(CQvStream& s);
/// Versions 136..154: two names of at most 255 characters and counted groups of
/// entries whose size grows with the version.
bool ReadObsoleteBlock3(CQvStream& s);

/// Reads the blocks the stream's file version carries, in their order; each
/// returns whether the stream's error flag is still clear.
bool ReadObsoleteBlocks(CQvStream& s);
