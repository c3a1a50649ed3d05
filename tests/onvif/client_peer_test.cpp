#include "kept_reply.h"
#include "scripted_peer.h"
#include "tests/support/wait.h"

#include "onvif/address_rule.h"
#include "onvif/device_client.h"
#include "onvif/digest_server.h"
#include "onvif/soap_fault.h"

#include <gtest/gtest.h>

#include <chrono>

// The client against cameras the simulator does not play, scripted here: one
// that only takes HTTP Digest, one that locks the account, one that never
// answers; and the loopback rule, which must refuse before any socket opens.
namespace {

using namespace vexlo::onvif;
using vexlo::onvif::test::PeerReply;
using vexlo::onvif::test::PeerRequest;
using vexlo::onvif::test::ScriptedPeer;

std::string reply(const std::string& name)
{
    return test::keptReply(name);
}

bool asks(const PeerRequest& request, std::string_view operation)
{
    return request.body.find(std::string(operation) + " ") != std::string::npos ||
           request.body.find(std::string(operation) + "/>") != std::string::npos;
}

const std::vector<std::string> kSoapType{"Content-Type: application/soap+xml; charset=utf-8"};

TEST(ClientPeerTest, FallsBackToDigestAndKeepsToIt)
{
    const std::string password = "d1gest-0nly";
    DigestServer digest(DigestServer::Options{});
    const auto passwordOf = [&](std::string_view user) -> std::optional<std::string> {
        return user == "admin" ? std::optional(password) : std::nullopt;
    };
    // Its clock reads 29 Feb 2024 whatever the date; it ignores WS-Security
    // and wants HTTP Digest for everything but its clock.
    ScriptedPeer peer([&](const PeerRequest& request) {
        if (asks(request, "GetSystemDateAndTime"))
            return PeerReply{200, kSoapType, reply("date_time_pretty_soap_env.xml")};
        if (digest.verify(request.header("authorization"), request.method, request.target,
                          passwordOf) == DigestVerdict::Accepted)
            return PeerReply{200, kSoapType, reply("device_info_soap11_vendor_extras.xml")};
        return PeerReply{401, {"WWW-Authenticate: " + digest.challenge().value()}, {}};
    });

    DeviceClient client(peer.url(), {"admin", password});
    for (int round = 0; round < 2; ++round) {
        const auto info = client.getDeviceInformation();
        ASSERT_TRUE(info.ok()) << info.text();
        EXPECT_EQ(info.value()->serialNumber, "5J0A1B2PAZ");
        EXPECT_EQ(client.authMethod(), AuthMethod::HttpDigest);
    }

    // The clock, the token (challenged), then Digest signed at once with the
    // challenge the token met, and the second call signed before it is asked.
    const auto requests = peer.requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_TRUE(asks(requests[0], "GetSystemDateAndTime"));
    EXPECT_TRUE(requests[0].header("authorization").empty());
    EXPECT_NE(requests[1].body.find("UsernameToken"), std::string::npos) << "token first";
    EXPECT_NE(requests[3].header("authorization").find("nc=00000002"), std::string::npos);
    std::size_t tokens = 0;
    for (const PeerRequest& request : requests) {
        tokens += request.body.find("UsernameToken") != std::string::npos;
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, "/onvif/device_service");
        if (!asks(request, "GetSystemDateAndTime")) {
            EXPECT_EQ(request.header("content-type"),
                      "application/soap+xml; charset=utf-8; "
                      "action=\"http://www.onvif.org/ver10/device/wsdl/GetDeviceInformation\"");
        }
        for (const auto& [name, value] : request.headers)
            EXPECT_EQ(value.find(password), std::string::npos) << name;
        EXPECT_EQ(request.body.find(password), std::string::npos);
    }
    EXPECT_EQ(tokens, 1u) << "once Digest worked, no more tokens";
    // The camera's clock is years behind ours, and the client knows it.
    ASSERT_TRUE(client.clockOffset());
    EXPECT_LT(*client.clockOffset(), -std::chrono::hours(24));
}

TEST(ClientPeerTest, LockoutStopsTheLoginAtOnce)
{
    for (const bool byStatus : {false, true}) {
        SCOPED_TRACE(byStatus ? "HTTP 429" : "fault");
        ScriptedPeer peer([&](const PeerRequest& request) {
            if (asks(request, "GetSystemDateAndTime"))
                return PeerReply{200, kSoapType, reply("date_time_pretty_soap_env.xml")};
            if (byStatus)
                return PeerReply{429, {"Retry-After: 600"}, {}};
            return PeerReply{
                400, kSoapType,
                buildFault({"Sender", {"NotAuthorized"}, "Account locked after 5 failed logins"})};
        });
        DeviceClient client(peer.url(), {"admin", "guess-1"});
        const auto info = client.getDeviceInformation();
        EXPECT_TRUE(info.lockout());
        EXPECT_TRUE(info.loginRefused());
        EXPECT_EQ(info.text(), "login refused: the camera has locked the account");
        // The clock, one signed try, and no Digest attempt after it.
        EXPECT_EQ(peer.requests().size(), 2u);
    }

    // A clock fault is no lockout.
    ScriptedPeer clockFault([](const PeerRequest&) {
        return PeerReply{400, kSoapType,
                         buildFault({"Sender", {"InvalidArgVal"}, "Clock not synchronized"})};
    });
    const auto answer = DeviceClient(clockFault.url(), {}).getDeviceInformation();
    ASSERT_TRUE(answer.refusal());
    EXPECT_FALSE(answer.lockout());
    EXPECT_FALSE(answer.loginRefused());
    EXPECT_EQ(answer.text(), "the camera refused: Clock not synchronized");
}

TEST(ClientPeerTest, TransportFailuresEndInTheUsersTerms)
{
    ClientOptions options;
    options.transport.totalTimeout = std::chrono::milliseconds(300);

    // Accepted by the kernel, never answered.
    ScriptedPeer silent;
    const std::string origin = "127.0.0.1:" + std::to_string(silent.port());
    const auto started = std::chrono::steady_clock::now();
    const auto unanswered = DeviceClient(silent.url(), {}, options).getDeviceInformation();
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(unanswered.transportError());
    EXPECT_EQ(unanswered.transportError()->kind, TransportErrorKind::Timeout);
    EXPECT_EQ(unanswered.text(), "no answer from " + origin + " within 0.3 s");
    EXPECT_LT(took, vexlo::test::kDeadline);

    const std::uint16_t closed = vexlo::onvif::test::closedPort();
    const auto refused =
        DeviceClient("http://127.0.0.1:" + std::to_string(closed) + "/onvif/device_service", {},
                     options)
            .getDeviceInformation();
    ASSERT_TRUE(refused.transportError());
    EXPECT_EQ(refused.text(), "connection refused by 127.0.0.1:" + std::to_string(closed));

    // A reply past the limit is cut off, not kept.
    ScriptedPeer flood([](const PeerRequest&) {
        return PeerReply{200, kSoapType, std::string(kMaxReplyBytes + 1, 'x')};
    });
    const auto flooded = DeviceClient(flood.url(), {}).getSystemDateAndTime();
    ASSERT_TRUE(flooded.transportError());
    EXPECT_EQ(flooded.transportError()->kind, TransportErrorKind::TooLarge);
}

TEST(ClientPeerTest, LoopbackRuleRefusesBeforeAnySocket)
{
    // Data only: none of these addresses is ever sent to.
    EXPECT_TRUE(mayReach("127.9.8.7", false));
    EXPECT_FALSE(mayReach("10.0.0.1", false));
    EXPECT_TRUE(mayReach("10.0.0.1", true));
    EXPECT_FALSE(mayReach("camera.local", true)) << "host names are never resolved";
    EXPECT_FALSE(mayReach("127.0.0.01", false));

    auto transport = std::make_shared<HttpTransport>();
    DeviceClient offSite("http://10.0.0.1/onvif/device_service", {"admin", "s3cret"}, {},
                         transport);
    const auto info = offSite.getDeviceInformation();
    ASSERT_TRUE(info.transportError());
    EXPECT_EQ(info.transportError()->kind, TransportErrorKind::NotAllowed);
    EXPECT_EQ(info.text(), "10.0.0.1 is outside the loopback network and LAN mode is off");
    const auto upload = offSite.uploadFirmware("http://10.0.0.1/onvif/firmware", "/dev/null");
    ASSERT_TRUE(upload.transportError());
    EXPECT_EQ(upload.transportError()->kind, TransportErrorKind::NotAllowed);

    const auto named = DeviceClient("http://camera.example/onvif/device_service", {}, {}, transport)
                           .getDeviceInformation();
    ASSERT_TRUE(named.transportError());
    EXPECT_EQ(named.transportError()->kind, TransportErrorKind::BadAddress);
    const auto withLogin =
        DeviceClient("http://admin:s3cret@127.0.0.1/onvif/device_service", {}, {}, transport)
            .getDeviceInformation();
    ASSERT_TRUE(withLogin.transportError());
    EXPECT_EQ(withLogin.text().find("s3cret"), std::string::npos);
    EXPECT_EQ(transport->socketsOpened(), 0u);
}

} // namespace
