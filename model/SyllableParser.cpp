/*
 * Turns typed syllables into timed contour points in two passes. The tokeniser walks the letters
 * and gathers consonants in a cluster until a vowel takes them; at a word break, flush turns what
 * is left into a token of its own. The second pass counts the tokens that own a time slot, derives
 * the step from that count when none is given, and places a point for each token except holds.
 * Tokens stay in text order, so the times never run backwards.
 */
#include "model/SyllableParser.h"

#include "model/PhoneticTables.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Cantrel
{

namespace
{
// The consonant and sound numbers must agree with the indices that the spelling tables hand out,
// since the two are compared or stored side by side.
constexpr int consonantH = 6;
constexpr int consonantR = 21;
constexpr int consonantB = 10;
constexpr int soundEye = 12;
constexpr int soundAh = 6;
// These repeat the values of RestKind in model/SoundCodes.h and have to change together with them.
constexpr int restFade = 0;
constexpr int restBreath = 1;
constexpr int restGlottal = 2;
constexpr int restTrill = 8;
constexpr int restRoll = 9;

// The kind decides timing: sung and pause take a slot and make a point, hold takes a slot but
// makes no point, and coda makes a point inside the slot already running.
struct SyllableToken
{
    enum class Kind { sung, coda, hold, pause };

    Kind kind = Kind::sung;
    int snd = soundAh;
    int cons = 0;
    float consLen = 1.0f;
    bool accent = false;
    int rest = -1;
};

struct ClusterEntry
{
    int consonant;
    int repeats;
};

bool isPlosive (int consonant) { return consonantSpec (consonant).kind == ConsonantKind::plosive; }

/** Letters as typed and lowered. Only A..Z are lowered: nothing outside a..z spells a sound,
    and other letters must not be lowered into one. */
struct Letters
{
    explicit Letters (const juce::String& text)
    {
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const juce::juce_wchar c = p.getAndAdvance();
            typed.push_back (c);
            lowered.push_back (c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        }
    }

    bool matches (size_t at, const char* group) const
    {
        for (size_t i = 0; group[i] != 0; ++i)
            if (at + i >= lowered.size() || lowered[at + i] != static_cast<juce::juce_wchar> (group[i]))
                return false;
        return true;
    }

    // Both hold one entry per character, so an index found in lowered also finds the typed letter,
    // which the accent test relies on.
    std::vector<juce::juce_wchar> typed, lowered;
};

/** The first pass: letters to tokens. */
class Tokeniser
{
public:
    explicit Tokeniser (const juce::String& text) : letters (text) {}

    std::vector<SyllableToken> run()
    {
        const auto& lower = letters.lowered;
        size_t at = 0;

        while (at < lower.size())
        {
            const juce::juce_wchar c = lower[at];

            if (c == '\t' || c == '\n' || c == ' ' || c == '-' || c == '/')
            {
                flush();
                ++at;
            }
            else if (c == ',' || c == '.')
            {
                flush();
                addPause (c == ',' ? restBreath : restFade);
                ++at;
            }
            else if (c == '_' || c == '~')
            {
                flush();
                tokens.push_back ({ SyllableToken::Kind::hold });
                ++at;
            }
            else if (c == 'y')
            {
                at = yIsConsonant (at) ? consonantAt (at) : sungVowel (at, 1, soundEye);
            }
            else
            {
                at = vowelAt (at);
            }
        }

        // The end of the text closes the last word just as a separator does.
        flush();
        // The tokens are moved out of the member, so run is meant for one call per Tokeniser.
        return std::move (tokens);
    }

private:
    /** "y" is a consonant before a vowel or when nothing is pending; after consonants it is "eye". */
    bool yIsConsonant (size_t at) const
    {
        const auto& lower = letters.lowered;
        const bool beforeVowel = at + 1 < lower.size() && juce::String ("aeiou").containsChar (lower[at + 1]);
        return beforeVowel || cluster.empty();
    }

    size_t vowelAt (size_t at)
    {
        // The first match wins, so a longer spelling is found only if the table lists it before
        // any shorter spelling it begins with.
        for (const auto& group : vowelSpellings())
            if (letters.matches (at, group.letters))
                return sungVowel (at, std::strlen (group.letters), group.index);
        return consonantAt (at);
    }

    size_t sungVowel (size_t at, size_t length, int sound)
    {
        // A vowel straight after the same vowel in a word lengthens it ("aaah" is one "ah").
        const bool repeatsLast = cluster.empty() && vowelSeen && ! tokens.empty()
                              && tokens.back().kind == SyllableToken::Kind::sung && tokens.back().snd == sound;
        // Sounds are compared, not letters, and flush clears vowelSeen, so the same vowel in the
        // next word still starts a new token.
        if (! repeatsLast)
        {
            SyllableToken token;
            token.snd = sound;
            if (! cluster.empty())
            {
                // The reference points into cluster, so it has to be read before the clear below.
                const auto& chosen = chosenConsonant();
                token.cons = chosen.consonant;
                token.consLen = lengthScale (chosen);
            }
            // Only the first letter of the vowel's spelling counts; a capital consonant gives no
            // accent.
            token.accent = letters.typed[at] >= 'A' && letters.typed[at] <= 'Z';
            tokens.push_back (token);
            cluster.clear();
            vowelSeen = true;
        }
        return at + length;
    }

    size_t consonantAt (size_t at)
    {
        for (const auto& group : consonantSpellings())
        {
            if (! letters.matches (at, group.letters))
                continue;

            // Only neighbours merge: the same consonant after a different one starts a new entry.
            if (! cluster.empty() && cluster.back().consonant == group.index)
                ++cluster.back().repeats;
            else
                cluster.push_back ({ group.index, 1 });
            return at + std::strlen (group.letters);
        }
        // Such a character is skipped without ending the word, so the cluster and vowelSeen carry
        // on across it.
        return at + 1; // spells nothing
    }

    /** The consonant a cluster sings: its first plosive, else its last consonant. */
    const ClusterEntry& chosenConsonant() const
    {
        const auto plosive = std::find_if (cluster.begin(), cluster.end(), [] (const ClusterEntry& e) { return isPlosive (e.consonant); });
        return plosive != cluster.end() ? *plosive : cluster.back();
    }

    // One letter gives 1.0, three give 2.5 and five give 4.0, the most that pointFor lets through.
    static float lengthScale (const ClusterEntry& e) { return static_cast<float> (e.repeats - 1) * 0.75f + 1.0f; }

    void addPause (int restKind, float consLen = 1.0f)
    {
        SyllableToken token;
        token.kind = SyllableToken::Kind::pause;
        token.rest = restKind;
        token.consLen = consLen;
        tokens.push_back (token);
    }

    // Closes a word. The silent "h" goes first so that it makes no token, and vowelSeen is reset
    // last because isRolled and addTrailingConsonant still read it.
    void flush()
    {
        // A final "h" after a vowel is silent ("yeah").
        if (vowelSeen && cluster.size() == 1 && cluster[0].consonant == consonantH && cluster[0].repeats == 1)
            cluster.clear();

        if (! cluster.empty())
        {
            if (isRolled())
                addPause (cluster.front().consonant == consonantB ? restTrill : restRoll,
                          static_cast<float> (cluster.back().repeats));
            else
                addTrailingConsonant();
        }

        cluster.clear();
        vowelSeen = false;
    }

    // Callers must rule out an empty cluster. "b" once and "r" twice pass, as does "r" twice
    // alone; a third entry or an earlier vowel in the word makes it an ordinary trailing
    // consonant.
    bool isRolled() const
    {
        return cluster.size() <= 2 && cluster.back().consonant == consonantR && cluster.back().repeats >= 2 && ! vowelSeen;
    }

    /** Consonants after a word's last vowel sit in its slot; a word without a vowel sings them in
        its own. A nasal becomes its hum; any other consonant is sung and then the voice stops. */
    void addTrailingConsonant()
    {
        const auto& chosen = chosenConsonant();
        const auto& entry = consonantSpec (chosen.consonant);

        SyllableToken token;
        token.kind = vowelSeen ? SyllableToken::Kind::coda : SyllableToken::Kind::sung;
        token.consLen = lengthScale (chosen);

        if (entry.kind == ConsonantKind::nasal)
        {
            // rest stays -1 and cons 0 here, so the hum sounds on until the next point.
            token.snd = entry.nasalHum;
        }
        else
        {
            token.cons = chosen.consonant;
            token.rest = entry.kind == ConsonantKind::plosive ? restGlottal : restFade;
        }
        tokens.push_back (token);
    }

    Letters letters;
    std::vector<SyllableToken> tokens;
    std::vector<ClusterEntry> cluster;
    bool vowelSeen = false;
};

Point pointFor (const SyllableToken& token, float time)
{
    const bool pause = token.kind == SyllableToken::Kind::pause;

    Point p;
    p.t = time;
    p.snd = token.snd;
    p.lvl = token.accent ? 0.95f : 0.75f;
    p.curve = 0;
    p.spread = 0.3f;
    p.cons = token.cons;
    p.consLen = std::clamp (token.consLen, 0.25f, 4.0f);
    p.lean = leanVowel (token.snd);
    p.leanAmt = 0.15f;
    p.rest = token.rest;
    p.tight = pause || token.rest >= 0 ? 0.8f : 0.85f;

    // The lip trill and rolled R are mouth sounds of their own, not consonants.
    if (pause && token.rest > restGlottal)
    {
        p.consLen = 1.0f;
        p.lvl = 0.7f;
    }
    return p;
}
} // namespace

Contour parseSyllables (const juce::String& text, float totalLengthMs, float stepMs)
{
    const auto tokens = Tokeniser (text).run();

    // Codas are left out because they share the slot of the vowel before them; counting them would
    // shrink the step.
    const auto slots = std::count_if (tokens.begin(), tokens.end(),
                                      [] (const SyllableToken& t) { return t.kind != SyllableToken::Kind::coda; });
    // A coda exists only after a sung token, so no slots means no tokens at all. Leaving here also
    // keeps the division below from dividing by zero.
    if (slots == 0)
        return {};

    // With no step given, 2000 ms over 4 slots makes 500 ms each.
    const double step = stepMs > 0.0f ? stepMs : totalLengthMs / static_cast<float> (slots);

    Contour result;
    // Starting from zero keeps any point a new contour already has out of the result.
    result.count = 0;
    int slot = -1;

    for (const auto& token : tokens)
    {
        // A coda falls 0.6 of a step after its vowel: with a 500 ms step, a word in slot 0 has its
        // coda at 300 and the next word starts at 500.
        double position = slot + 0.6;
        if (token.kind != SyllableToken::Kind::coda)
        {
            ++slot;
            // The slot has already been counted, so the next token lands one step later while the
            // previous point carries on.
            if (token.kind == SyllableToken::Kind::hold)
                continue;
            position = slot;
        }

        const float time = static_cast<float> (std::round (position * step));
        // Later tokens are never earlier in time, so the first one past the length ends the loop:
        // at 500 ms steps and a length of 1200, slots at 0, 500 and 1000 stay and 1500 is dropped.
        // A point exactly at the length is kept.
        if (time > totalLengthMs || result.insertPoint (pointFor (token, time)) < 0)
            break;
    }

    // A line of holds, or one cut off before its first slot, still gives a contour to sing.
    return result.count > 0 ? result : Contour {};
}

} // namespace Cantrel
