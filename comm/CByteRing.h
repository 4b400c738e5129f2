// A fixed-size byte ring with the index arithmetic of the buffered serial port.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

// First is the next byte to take out, Last the next free position; empty when they are equal, so the
// ring holds at most Size - 1 bytes. Indexes are plain ints so that other positions (the echo marks)
// can share the arithmetic. No lock of its own: the owner guards it.
template <int Size>
class CByteRing
{
public:
    static constexpr int kCapacity = Size;

    static int Advance(int index, int amount)
    {
        index += amount;
        while (index >= Size)
            index -= Size;
        while (index < 0)
            index += Size;
        return index;
    }
    static int Distance(int from, int to) { return to >= from ? to - from : to - from + Size; }

    int Count() const { return Distance(first, last); }
    int Free() const { return Size - 1 - Count(); }
    bool IsEmpty() const { return first == last; }

    // The contiguous piece that starts at Last: at most `wanted` bytes, stopping at the buffer's end.
    int PieceAtLast(int wanted) const { return wanted < Size - last ? wanted : Size - last; }
    // The contiguous piece that starts at First, stopping at Last or at the buffer's end.
    int PieceAtFirst(int wanted) const
    {
        const int upTo = last >= first ? last - first : Size - first;
        return wanted < upTo ? wanted : upTo;
    }

    // Copies one piece in at Last and advances it; the caller keeps `count` within PieceAtLast.
    void PutPiece(const std::uint8_t* bytes, int count)
    {
        std::memcpy(data.data() + last, bytes, static_cast<std::size_t>(count));
        last = Advance(last, count);
    }
    // Copies one piece out from First and advances it; the caller keeps `count` within PieceAtFirst.
    void TakePiece(std::uint8_t* bytes, int count)
    {
        std::memcpy(bytes, data.data() + first, static_cast<std::size_t>(count));
        first = Advance(first, count);
    }

    std::array<std::uint8_t, Size> data{};
    int first = 0;
    int last = 0;
};
