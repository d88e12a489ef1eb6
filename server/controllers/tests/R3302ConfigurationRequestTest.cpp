#include "server/controllers/r3302/uR3302RequestConfiguration.h"
#include "server/controllers/r3302/uR3302RequestSitename.h"

#include "server/controllers/tests/R3302RequestFixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace server;

using json = nlohmann::json;
using R3302Documents::Edited;

using R3302ConfigurationRequest = R3302RequestTest;

TEST_F(R3302ConfigurationRequest, ReadsTheDocumentForTheConnectionsController)
{
    Answer(R3302SimPath::Configuration, R3302Documents::Text("configuration.json"));
    TR3302RequestConfiguration request(*FConnection);
    ASSERT_EQ(Run(request), "no error");

    EXPECT_EQ(FSimulator.Requests("GET", R3302SimPath::Configuration).size(), 1u);
    EXPECT_EQ(request.DeviceInputs().Count(), 15);
    for (const TDeviceInput *input : request.DeviceInputs().Records())
        EXPECT_EQ(input->GetR3300ID(), Controller);
    EXPECT_EQ(request.Strings().Count(), 3);
    EXPECT_EQ(request.StringDetails().Count(), 3);
    EXPECT_EQ(request.StringDetails().GetItem(0)->GetMonitorId(), Controller);
    EXPECT_EQ(request.BatteryInfoes().Count(), 2);
    EXPECT_EQ(request.Strings().GetItem(1)->GetCellType(), 14);
    // "North/Hall:1": the site name is fit for a file name.
    EXPECT_EQ(request.Sitename(), "North_Hall_1");
    EXPECT_EQ(request.SoftwareVersion(), "2.4.1");
    EXPECT_EQ(request.HardwareVersion(), "B");
    EXPECT_EQ(request.Timezone(), "Europe/London");
    EXPECT_EQ(request.SerialNumber(), "SN-0042");
    EXPECT_TRUE(request.SupportsAlarmWS());
    EXPECT_FALSE(request.IsLithium());
}

TEST_F(R3302ConfigurationRequest, EveryCharacterAFileNameCannotHoldBecomesAnUnderscore)
{
    Answer(R3302SimPath::Configuration, Edited("configuration.json", [](json &d) {
               d["system_info"]["name"] = "a?b[c]d/e\\f=g+h<i>j:k;l,m*n|o^p\"q r.s-t";
           }));
    TR3302RequestConfiguration request(*FConnection);
    ASSERT_EQ(Run(request), "no error");
    EXPECT_EQ(request.Sitename(), "a_b_c_d_e_f_g_h_i_j_k_l_m_n_o_p_q r.s-t");
}

TEST_F(R3302ConfigurationRequest, MalformedRepliesFailAndReturnNothing)
{
    struct TCase {
        const char *Name;
        std::string Reply;
        std::string Error;
    };
    const TCase cases[] = {
        {"not JSON", "<html>busy</html>", "ECvR3302RequestError: The document is not JSON"},
        {"a list", "[]", "ECvR3302RequestError: Invalid class typecast"},
        {"no string settings", Edited("configuration.json", [](json &d) { d.erase("string_settings"); }),
         "ECvR3302RequestError: JSON member \"string_settings\" is missing"},
        {"a bad item late in the list",
         Edited("configuration.json", [](json &d) { d["scope_hierarchy_items"][6]["string"] = "3"; }),
         "ECvR3302RequestError: JSON member \"string\" is not a number"},
    };
    for (const TCase &c : cases) {
        Answer(R3302SimPath::Configuration, c.Reply);
        TR3302RequestConfiguration request(*FConnection);
        EXPECT_EQ(Run(request), c.Error) << c.Name;
        EXPECT_EQ(request.DeviceInputs().Count(), 0) << c.Name;
        EXPECT_EQ(request.Strings().Count(), 0) << c.Name;
        EXPECT_EQ(request.StringDetails().Count(), 0) << c.Name;
        EXPECT_EQ(request.BatteryInfoes().Count(), 0) << c.Name;
        EXPECT_EQ(request.Sitename(), "") << c.Name;
    }
}

TEST_F(R3302ConfigurationRequest, TransportFailureKeepsTheConnectionsMessage)
{
    FSimulator.SetListening(TR3302Listener::Http, false);
    TR3302RequestConfiguration configuration(*FConnection);
    EXPECT_EQ(Run(configuration), "ECvR3302RequestError: ECvR3302TransportError");
    TR3302RequestSitename sitename(*FConnection);
    EXPECT_EQ(Run(sitename), "ECvR3302RequestError: ECvR3302TransportError");
}

TEST_F(R3302ConfigurationRequest, SitenameReadsBothNames)
{
    FSimulator.SetReply("GET", R3302SimPath::SiteNames, {{"data", {{"facility", "Plant 4"}, {"name", "Hall/2"}}}});
    TR3302RequestSitename request(*FConnection);
    ASSERT_EQ(Run(request), "no error");
    EXPECT_EQ(request.FacilityName(), "Plant 4");
    EXPECT_EQ(request.Sitename(), "Hall_2");
    EXPECT_EQ(FSimulator.Requests("GET", R3302SimPath::SiteNames).size(), 1u);
}

TEST_F(R3302ConfigurationRequest, SitenameRepliesWithoutTheNamesFail)
{
    struct TCase {
        const char *Name;
        std::string Reply;
        std::string Error;
    };
    const std::string accessor = "ECvR3302RequestError: Json Accessor Error";
    const TCase cases[] = {
        {"no data", R"({"name": "x"})", accessor},
        {"data a list", R"({"data": []})", accessor},
        {"data null", R"({"data": null})", accessor},
        {"no facility", R"({"data": {"name": "x"}})", accessor},
        {"name a number", R"({"data": {"facility": "f", "name": 3}})", accessor},
        {"name null", R"({"data": {"facility": "f", "name": null}})", accessor},
        {"not JSON", "Service Unavailable", accessor},
        {"a list", R"([{"data": {"facility": "f", "name": "n"}}])", "ECvR3302RequestError: Invalid class typecast"},
    };
    for (const TCase &c : cases) {
        Answer(R3302SimPath::SiteNames, c.Reply);
        TR3302RequestSitename request(*FConnection);
        EXPECT_EQ(Run(request), c.Error) << c.Name;
        EXPECT_EQ(request.Sitename(), "") << c.Name;
        EXPECT_EQ(request.FacilityName(), "") << c.Name;
    }
}
