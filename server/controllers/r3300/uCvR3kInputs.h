#pragma once

#include "server/controllers/r3300/uCvModBConnection.h"
#include "server/settings/uServerNamespace.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace server {

KRO_DECLARE_EXCEPTION(ECvR3kInputInvalid, ECvModbSequence);

enum TInputDataToRead : std::uint8_t {
    idState = 0,
    idAlarmState = 1,
    idDescription = 2,
};

// The controller's digital inputs: their states, their alarm states, or one
// input's description and alarm delay, as DataToRead says. Controllers
// without input alarms get no frame: their states read false and an input's
// description is its generic name. Read and Write do the same.
class TCvR3kInputs : public TCvModBSequence {
public:
    static constexpr int MaxInputs = 64;

    // Keeps a reference to `connection`, which must outlive the request.
    TCvR3kInputs(TCvModBConnection &connection, std::uint8_t modbusAddress);

    TInputDataToRead DataToRead() const { return FDataToRead; }
    // A value outside the three makes the request raise ECvR3kInputInvalid
    // when it runs.
    void SetDataToRead(TInputDataToRead dataToRead) { FDataToRead = dataToRead; }
    int Input() const { return FInput; }
    // The input whose description is read, from 0 to MaxInputs - 1; others
    // raise ECvR3kInputInvalid.
    void SetInput(int input);

    // One flag per input of the controller (input k at k - 1) as last read;
    // empty when it has no input alarms or nothing was read.
    std::vector<bool> InputStates() const;
    std::vector<bool> AlarmStates() const;
    // Input k from 1; false for an input not read.
    bool GetInputState(int input) const;
    bool GetAlarmState(int input) const;

    const std::string &Description() const { return FDescription; }
    int AlarmDelay() const { return FAlarmDelay; }

protected:
    void DoExecute() override;

private:
    void DoReadInputState();
    void DoReadInputAlarmState();
    void DoReadDescription();
    // Fills `states` from the block at `start`, or clears it on a controller
    // without input alarms.
    void ReadStates(std::uint16_t start, std::array<bool, MaxInputs> &states, int &count);

    TInputDataToRead FDataToRead = idState;
    int FInput = 0;
    std::array<bool, MaxInputs> FInputStates{};
    std::array<bool, MaxInputs> FAlarmStates{};
    // Inputs the last read of each block covered.
    int FInputStateCount = 0;
    int FAlarmStateCount = 0;
    std::string FDescription;
    int FAlarmDelay = 0;
};

} // namespace server
