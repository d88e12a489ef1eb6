/*
 * Reads selected real-time registers of one statistic type into FStatArray. SetRegisterIndexes
 * must come first: it checks and sorts the indexes, and both read strategies rely on that order.
 * Each strategy picks the ranges to request, and ReadRun fetches a range and stores just the
 * wanted registers. With no indexes, nothing is sent.
 */
#include "server/controllers/r3300/uCvR3kMBRealTime.h"

#include "server/controllers/r3300/uR3300Addresses.h"

#include <algorithm>

namespace server {

namespace {

// A cluster of the optimised read ends at a gap of more than MaxGap
// registers or once its counter passes MaxCount.
constexpr int MaxGap = 10;
constexpr int MaxCount = 120;

} // namespace

TCvR3kMBRealTime::TCvR3kMBRealTime(TCvModBConnection &connection, std::uint8_t modbusAddress, bool optimizedRead)
    : TCvModBSequence(connection, modbusAddress, "TCvR3kMBRealTime"), FOptimizedRead(optimizedRead),
      FSlaveAddress(modbusAddress)
{
}

void TCvR3kMBRealTime::SetRegisterIndexes(const TIntegerList &indexes)
{
    // Collected in a local list, so that a bad index throws before any member has changed.
    std::vector<int> sorted;
    for (int i = 0; i < indexes.Count(); ++i) {
        const int index = indexes.Get(i);
        if (index < 0 || index >= RegisterCount)
            throw ECvR3kMBRealTime("Real-time register index outside range. Value=" + std::to_string(index));
        sorted.push_back(index);
    }
    std::sort(sorted.begin(), sorted.end());
    FRegisterIndexes = std::move(sorted);
    // Clears values of the previous selection, which OptimizedRead would not overwrite.
    FStatArray.fill(0);
}

std::uint16_t TCvR3kMBRealTime::BaseRegister() const
{
    switch (FStatType) {
    case 1:
        return R3300_INPUT_MB_REALTIME_TYPE1;
    case 2:
        return R3300_INPUT_MB_REALTIME_TYPE2;
    case 3:
        return R3300_INPUT_MB_REALTIME_TYPE3;
    default:
        return R3300_INPUT_MB_REALTIME_OTHER;
    }
}

// The binary search is valid only because FRegisterIndexes is kept sorted.
bool TCvR3kMBRealTime::IsWanted(int index) const
{
    return std::binary_search(FRegisterIndexes.begin(), FRegisterIndexes.end(), index);
}

void TCvR3kMBRealTime::DoExecute()
{
    if (FRegisterIndexes.empty())
        return;
    if (FOptimizedRead)
        OptimizedRead();
    else
        UnoptimizedRead();
}

// Both ends are included. Registers in the gaps are fetched too but dropped, so their positions in
// FStatArray stay 0.
void TCvR3kMBRealTime::ReadRun(int first, int last)
{
    std::vector<std::uint16_t> regs(static_cast<std::size_t>(last - first + 1));
    TCvModBHelper::ReadInputRegs(SubFrame(), &Connection(), regs, static_cast<std::uint16_t>(BaseRegister() + first),
                                 FSlaveAddress);
    for (int p = 0; p < static_cast<int>(regs.size()); ++p)
        if (IsWanted(first + p))
            FStatArray[static_cast<std::size_t>(first + p)] = regs[static_cast<std::size_t>(p)];
}

void TCvR3kMBRealTime::UnoptimizedRead()
{
    FStatArray.fill(0);
    // The list is sorted, so its back is the highest index: 40 means a read of 41 registers.
    ReadRun(0, FRegisterIndexes.back());
}

// Walks the sorted indexes with an open run from `first` to `previous`. Indexes 3, 8, 30 and 32
// give two reads: the gap of 22 before 30 closes 3 to 8, and the last index closes 30 to 32.
void TCvR3kMBRealTime::OptimizedRead()
{
    int first = FRegisterIndexes.front();
    int previous = first;
    int count = 0;
    for (std::size_t i = 0; i < FRegisterIndexes.size(); ++i) {
        const int index = FRegisterIndexes[i];
        const bool last = i + 1 == FRegisterIndexes.size();
        bool close = index - previous > MaxGap || count > MaxCount;
        if (last) {
            // The last index always joins the open run, across any gap.
            close = true;
            // Moves the end of the run onto the last index, which ReadRun would otherwise leave
            // out.
            previous = index;
        }
        if (close) {
            ReadRun(first, previous);
            if (!last) {
                // The run just read ended before this index, so the index opens the next one.
                first = index;
                count = 1;
            }
        }
        previous = index;
        ++count;
    }
}

} // namespace server
