#pragma once

// libxlsxwriter deflates every part of a workbook at zlib's default level and has no
// option for another one; for a large ledger that is half the time of an export. While
// a FastDeflate lives, the zip entries opened on its thread are deflated at
// Z_BEST_SPEED instead, on two processor cores: about three times faster on one core,
// for a file a little larger, and the deflate split between two. An entry's bytes are
// held in memory until it is closed. Other threads, and zip writers outside such a
// scope, keep the level they ask for.
class FastDeflate
{
public:
    FastDeflate();
    ~FastDeflate();
    FastDeflate(const FastDeflate&) = delete;
    FastDeflate& operator=(const FastDeflate&) = delete;

private:
    bool m_outer;
};
