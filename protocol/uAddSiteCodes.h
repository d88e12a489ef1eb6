#pragma once

#include <cstdint>

#include "protocol/uProtocolNamespace.h"

namespace protocol {

// The codes of the server's add-system and site-check jobs as their calls
// report them; the numbers cross the wire.

// Where an add-site job stands.
enum TAddSiteState : std::uint8_t {
    ADD_SITE_STATE_IDLE = 0,
    ADD_SITE_STATE_SAVE_NEW_R3300 = 1,
    ADD_SITE_STATE_PRE_STAGE = 2,
    ADD_SITE_STATE_CREATE_DEVICE_INPUTS = 3,
    ADD_SITE_STATE_UPDATE_VERSION_INFO = 4,
    ADD_SITE_STATE_POST_STAGE = 5,
    ADD_SITE_STATE_CHECK_MEMORY = 6,
    ADD_SITE_STATE_COMPLETE = 7,
    ADD_SITE_STATE_FAIL = 8,
    ADD_SITE_STATE_CANCEL = 9,
};

// How the current or last add-site job went.
enum TAddSiteResult : std::uint8_t {
    ADD_SITE_RESULT_PROCESSING = 0,
    ADD_SITE_RESULT_COMPLETE = 1,
    ADD_SITE_RESULT_FAIL = 2,
    ADD_SITE_RESULT_CANCEL = 3,
};

// How the current or last site check went.
enum TSiteCheckResult : std::uint8_t {
    SITE_CHECK_RESULT_NONE = 0,
    SITE_CHECK_RESULT_PROCESSING = 1,
    SITE_CHECK_RESULT_SUCCESS = 2,
    SITE_CHECK_RESULT_COMMS_ERROR = 3,
    SITE_CHECK_RESULT_DOWNLOADS_ERROR = 4,
};

} // namespace protocol
