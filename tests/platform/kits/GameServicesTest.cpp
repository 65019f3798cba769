/*
 * Checks the local game services: sign-in, one-time codes for the account service, achievements,
 * scores, the leaderboard screen and the saved state. Game service answers arrive during app
 * frames, so a test makes a request, runs frames and then looks at the result. The account service
 * works in the background instead and is waited for with waitForBackgroundTasks. Each test has its
 * own directory, and a second App on the same directory stands for a restart of the game.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/kits/LeaderboardScreen.h"
#include "platform/kits/LocalAuthBackend.h"
#include "tests/fixtures/TestApp.h"
#include "tests/platform/kits/KitsTestSupport.h"

namespace bm {
namespace {

struct GamesFixture : ::testing::Test {
    test::TempDir dir;
    test::ManualClock clock;
    KitsOptions options = test::quietKits(clock);

    // Signs in and returns the status the kit answered with.
    static SignInStatus signIn(App& app, GameServices& games) {
        // The kit is activated before it is asked to authenticate.
        games.activate();
        std::optional<SignInStatus> status;
        games.authenticate([&](SignInStatus s) { status = s; });
        // Allows 20 frames of 0.1 s, so 2 s against the answer delay of 0.5 s, and stops as soon
        // as an answer is there. A missing answer becomes InternalError instead of an endless
        // loop.
        for (int i = 0; i < 20 && !status; ++i) app.frame(0.1f);
        return status.value_or(SignInStatus::InternalError);
    }
};

TEST_F(GamesFixture, SignInGivesALocalUserAndAOneTimeCodeForTheAccountService) {
    App app(test::testOptions(dir.path()));
    Kits& k = installKits(app, options);
    GameServices& games = k.gameServices();
    EXPECT_FALSE(games.localUser().authenticated);
    ASSERT_EQ(signIn(app, games), SignInStatus::Success);
    GameServicesUser user = games.localUser();
    EXPECT_TRUE(user.authenticated);
    EXPECT_EQ(user.userName, "Local Player");
    EXPECT_FALSE(user.id.empty());

    std::string code;
    games.requestServerSideAccess(false, [&](const std::string& c) { code = c; });
    app.frame(0.1f);
    ASSERT_FALSE(code.empty());

    std::vector<AccountSignInResult> results;
    // The sign-in callbacks run in the background and may overlap, so the shared list is locked.
    std::mutex m;
    auto record = [&](const AccountSignInResult& r) {
        std::lock_guard lock(m);
        results.push_back(r);
    };
    k.account().signInWithCredentialAsync(AuthCredential::gameServices(code), record);
    // The first sign-in must finish before the code is used again, otherwise it would be open
    // which of the two spends it.
    k.waitForBackgroundTasks();
    k.account().signInWithCredentialAsync(AuthCredential::gameServices(code), record);  // spent
    k.account().signInWithCredentialAsync(AuthCredential{"password", code}, record);    // wrong provider
    k.waitForBackgroundTasks();
    // The last two results may arrive in either order. Both must be faulted, so the checks do not
    // depend on it.
    ASSERT_EQ(results.size(), 3u);
    EXPECT_FALSE(results[0].faulted);
    EXPECT_FALSE(results[0].cancelled);
    EXPECT_EQ(results[0].user.displayName, "Local Player");
    // The account id is derived from the player's id, so the same player gets the same account.
    EXPECT_EQ(results[0].user.userId, "acct-" + user.id);
    EXPECT_TRUE(results[1].faulted);
    EXPECT_TRUE(results[2].faulted);
}

TEST_F(GamesFixture, SignInAnswersWithTheConfiguredStatus) {
    for (SignInStatus s : {SignInStatus::Canceled, SignInStatus::NetworkError}) {
        test::TempDir d;
        App app(test::testOptions(d.path()));
        auto o = options;
        o.gameServices.signInStatus = s;
        GameServices& games = installKits(app, o).gameServices();
        EXPECT_EQ(signIn(app, games), s);
        EXPECT_FALSE(games.localUser().authenticated);
        // Starts with a text that is not empty, so an empty code proves that the callback ran and
        // refused.
        std::string code = "unset";
        games.requestServerSideAccess(false, [&](const std::string& c) { code = c; });
        app.frame(0.1f);
        EXPECT_EQ(code, "");
    }
}

TEST_F(GamesFixture, CancelEndsAWaitingAccountSignIn) {
    App app(test::testOptions(dir.path()));
    // A latency far longer than a test should take: the result can only come quickly if cancel()
    // ends the wait.
    options.account.latency = 600;
    Kits& k = installKits(app, options);
    std::optional<AccountSignInResult> result;
    k.account().signInWithCredentialAsync(AuthCredential::gameServices("4/whatever"), [&](const AccountSignInResult& r) { result = r; });
    // Has to come before the wait below, which would otherwise last for the whole latency.
    k.localAccount()->cancel();
    k.waitForBackgroundTasks();
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->cancelled);
}

TEST_F(GamesFixture, AchievementsAndScoresNeedSignInAndSurviveARestart) {
    const std::string board = Settings{}.leaderboardId;
    const std::string achievement = Settings{}.newPlayerAchievementId;
    std::string playerId;
    {
        // The inner block destroys this App before the second one opens the same directory, so the
        // later checks see only what was saved.
        App app(test::testOptions(dir.path()));
        GameServices& games = installKits(app, options).gameServices();
        std::vector<bool> answers;
        // Still signed out: the score is refused through the callback and not stored, which is why
        // only three scores are found after the restart.
        games.reportScore(5, board, [&](bool ok) { answers.push_back(ok); });
        std::optional<std::vector<AchievementState>> list;
        games.loadAchievements([&](const std::vector<AchievementState>& l) { list = l; });
        app.frame(0.1f);
        EXPECT_EQ(answers, (std::vector<bool>{false}));
        ASSERT_TRUE(list.has_value());
        EXPECT_TRUE(list->empty()) << "signed out: no achievements";

        ASSERT_EQ(signIn(app, games), SignInStatus::Success);
        playerId = games.localUser().id;
        // Asked for before the unlock, so the list shows the achievement as not completed even
        // though both are answered in the same frame.
        games.loadAchievements([&](const std::vector<AchievementState>& l) { list = l; });
        games.unlockAchievement(achievement, [&](bool ok) { answers.push_back(ok); });
        // An id that is not configured is answered with false.
        games.unlockAchievement("CgkIunknownAAAAAAA", [&](bool ok) { answers.push_back(ok); });
        for (int s : {1, 3, 2}) games.reportScore(s, board, [&](bool ok) { answers.push_back(ok); });
        app.frame(0.1f);
        ASSERT_EQ(list->size(), 1u);
        EXPECT_EQ((*list)[0].id, achievement);
        EXPECT_FALSE((*list)[0].completed);
        // The answers come in the order of the calls: the refused score, the unlock, the unknown
        // id, then the three scores.
        EXPECT_EQ(answers, (std::vector<bool>{false, true, false, true, true, true}));
    }
    App app(test::testOptions(dir.path()));
    GameServices& games = installKits(app, options).gameServices();
    // The sign-in itself is not assumed to survive the restart, but the player's id must.
    ASSERT_EQ(signIn(app, games), SignInStatus::Success);
    EXPECT_EQ(games.localUser().id, playerId);
    std::vector<AchievementState> list;
    games.loadAchievements([&](const std::vector<AchievementState>& l) { list = l; });
    app.frame(0.1f);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list[0].completed);
    auto& scores = kits(app).localGameServices()->scores(board);
    // Every reported score is kept, not just the best, and the list is sorted from highest to
    // lowest.
    ASSERT_EQ(scores.size(), 3u);
    EXPECT_EQ(scores[0].value, 3);
    EXPECT_EQ(scores[2].value, 1);
}

TEST_F(GamesFixture, LeaderboardScreenListsTheReportedScoresAndCloses) {
    App app(test::testOptions(dir.path()));
    GameServices& games = installKits(app, options).gameServices();
    ASSERT_EQ(signIn(app, games), SignInStatus::Success);
    const std::string board = Settings{}.leaderboardId;
    for (int s : {1, 7, 3}) games.reportScore(s, board, nullptr);
    // A score for another board. As the highest value it would head the list if boards were mixed
    // up.
    games.reportScore(99, "CgkIotherboardAAAA", nullptr);
    app.frame(0.1f);
    // Selects which board the screen opens with, so it is set before the screen is shown.
    games.setDefaultLeaderboardForUI(board);
    games.showLeaderboardUI();
    app.frame(0.1f);
    const DrawList& dl = app.gui().drawList();
    ASSERT_NE(dl.find(DrawKind::Window, "Leaderboard"), nullptr) << dl.describe();
    auto labels = dl.findAll(DrawKind::Label);
    std::vector<std::string> rows;
    for (auto* l : labels) rows.push_back(l->text);
    // All labels on the screen are compared, so an extra row or a wrong order fails. Ranks start
    // at 1.
    EXPECT_EQ(rows, (std::vector<std::string>{"1. Local Player  7", "2. Local Player  3", "3. Local Player  1"}));
    ASSERT_TRUE(test::clickButton(app, LeaderboardScreen::kCloseButton));
    app.frame(0.1f);
    EXPECT_EQ(app.gui().drawList().find(DrawKind::Window, "Leaderboard"), nullptr);
    // Closing must also release the screen object, not only stop drawing it.
    EXPECT_EQ(kits(app).localGameServices()->leaderboardScreen(), nullptr);
}

TEST_F(GamesFixture, UnreadableStateFileStartsAFreshPlayer) {
    { std::ofstream(dir.path() / LocalGameServices::kFileName) << "{broken"; }
    App app(test::testOptions(dir.path()));
    GameServices& games = installKits(app, options).gameServices();
    // The state file is read when the kit is installed, so the warning is already in the log
    // before anyone signs in.
    EXPECT_TRUE(app.log().contains(LogLevel::Warning, "unreadable"));
    ASSERT_EQ(signIn(app, games), SignInStatus::Success);
    EXPECT_FALSE(games.localUser().id.empty());
}

}  // namespace
}  // namespace bm
