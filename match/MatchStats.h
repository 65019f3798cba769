#pragma once
// What a match showed on this device that the room's tables do not keep (App::state): the deaths
// of the local player that credited nobody with a kill (the fatal hit came from no other player of
// the room), across every round of this App's stay.
namespace bm::match {

struct MatchStats {
    int suicides = 0;
};

}  // namespace bm::match
