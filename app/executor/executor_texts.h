#pragma once
// The operator texts of the cutting executor and its threads by string id, in the three
// user-interface languages.

#include <string>
#include <vector>

/// The text of a string id in the language of PrefSys.ini Language (1 simplified
/// Chinese, 2 traditional Chinese, any other value English); the id itself when the
/// executor has no such text.
std::string ExecutorText(int id, int language);
/// Every id the executor has texts for.
std::vector<int> ExecutorTextIds();

/// The text of the user-interface language among three given ones.
std::string SelectLangText(int language, const char* simplified, const char* english, const char* traditional);

/// The two-dimensional fly's refusals, read alike on the fly page, in the fly job and in
/// the reel line's preparation: no drills to plan, and drills the fly library refused.
std::string Fly2DNoDataText(int language);
std::string Fly2DPrepareFailedText(int language);
