/*
 * Generates a repeatable record set for benchmarks and writes it through the program's own Store.
 * Generator::run fixes a span of 730 days and up to two reserved days, then plans kinds, days,
 * creation times and ids, then titles, then links, and finally stores each item as a JSON record
 * in batched index transactions. Every random choice comes from one engine seeded from the
 * options, so with one standard library a seed and a last day repeat the same set. The plan lives
 * in _items in creation order, and links refer to its positions. Once the records are stored, run
 * tallies a RecordSetInfo with counts and the busiest person, project and attendee.
 */
#include "record_set_generator.h"

#include "records/ks_record.h"
#include "store/index.h"
#include "store/store.h"
#include "util/errors.h"
#include "util/iso_time.h"
#include "util/json.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSet>
#include <QTime>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace bench {

namespace {

// ---------------------------------------------------------------------------
// Word lists. Ordinary office vocabulary, so that a short search text such as
// "ab" or "re" matches about the share of titles it would in real use.

constexpr const char *firstNames[] = {
    "Anna",    "Ben",    "Carla",   "David",  "Elena",  "Felix",    "Greta",  "Hugo",    "Ines",
    "Jonas",   "Karin",  "Lukas",   "Maria",  "Noah",   "Olivia",   "Paul",   "Quentin", "Rosa",
    "Simon",   "Tara",   "Ulrich",  "Vera",   "Walter", "Xenia",    "Yusuf",  "Zoe",     "Adrian",
    "Beatrix", "Chris",  "Dora",    "Emil",   "Fiona",  "Gabriel",  "Hannah", "Ivan",    "Julia",
    "Kevin",   "Laura",  "Martin",  "Nina",   "Oscar",  "Petra",    "Rafael", "Sabine",  "Thomas",
    "Ursula",  "Victor", "Wendy",   "Alice",  "Bruno",  "Clara",    "Daniel", "Eva",     "Frank",
    "Gloria",  "Henrik", "Isabel",  "Jakob",  "Klara",  "Leon",     "Mia",    "Nils",    "Otto",
    "Paula",   "Robert", "Sofia",   "Tobias", "Uma",    "Valentin", "Wiebke", "Amir",    "Bianca",
    "Carlos",  "Diana",  "Erik",    "Fatima", "George", "Helena",   "Igor",   "Jana",    "Kai",
    "Lena",    "Marco",  "Nora",    "Omar",   "Priya",  "Ralf",     "Sara",   "Tim",     "Elizabeth",
    "Fabian",  "Mabel",  "Abigail", "Lea",    "Moritz", "Sven",     "Linda",  "Jan",     "Ruth",
    "Stefan",
};

constexpr const char *lastNames[] = {
    "Smith",    "Miller",   "Schmidt",  "Garcia",   "Johnson", "Weber",      "Brown",    "Fischer",
    "Davis",    "Wagner",   "Martin",   "Becker",   "Wilson",  "Hoffmann",   "Moore",    "Schulz",
    "Taylor",   "Koch",     "Anderson", "Richter",  "Thomas",  "Klein",      "Jackson",  "Wolf",
    "White",    "Neumann",  "Harris",   "Schwarz",  "Clark",   "Zimmermann", "Lewis",    "Braun",
    "Walker",   "Hofmann",  "Hall",     "Hartmann", "Allen",   "Lange",      "Young",    "Schmitt",
    "King",     "Werner",   "Wright",   "Krause",   "Scott",   "Meier",      "Green",    "Lehmann",
    "Baker",    "Huber",    "Adams",    "Kaiser",   "Nelson",  "Fuchs",      "Carter",   "Peters",
    "Mitchell", "Lang",     "Roberts",  "Scholz",   "Turner",  "Jung",       "Phillips", "Hahn",
    "Campbell", "Vogel",    "Parker",   "Keller",   "Evans",   "Frank",      "Edwards",  "Berger",
    "Collins",  "Winkler",  "Stewart",  "Roth",     "Morris",  "Beck",       "Rogers",   "Lorenz",
    "Reed",     "Baumann",  "Cook",     "Franke",   "Morgan",  "Albrecht",   "Bell",     "Schuster",
    "Murphy",   "Simon",    "Bailey",   "Ludwig",   "Abbott",  "Cooper",     "Bauer",    "Sabatini",
    "Novak",    "Kowalski", "Rossi",    "Dubois",   "Acosta",  "Bishop",     "Castro",
};

// Names and title starts outside "A" to "Z": accented capitals and digits,
// which the letter groups of the people and organisations lists leave out.
constexpr const char *accentedLastNames[] = {"Élise", "Ölmez", "Ågren", "Çelik", "Østergaard", "Šimek"};
// About 5 % of task titles start with one of these.
constexpr const char *digitTaskStarts[] = {"2nd review of the", "3 slides on the", "10 minutes on the",
                                           "1:1 about the", "2025 plan for the"};

// Every task title that does not start with a digit begins with one of these.
constexpr const char *taskVerbs[] = {
    "Review",  "Prepare", "Update",   "Draft",   "Send",         "Check",    "Fix",      "Plan",
    "Write",   "Call",    "Schedule", "Finish",  "Follow up on", "Clean up", "Organise", "Book",
    "Approve", "Test",    "Set up",   "Migrate", "Document",     "Compare",  "Collect",  "Summarise",
    "Present", "Order",   "Renew",    "Discuss", "Analyse",      "Archive",  "Estimate", "Publish",
    "Close",   "Confirm", "Reply to", "Sign",
};

constexpr const char *nouns[] = {
    "budget",
    "report",
    "roadmap",
    "contract",
    "invoice",
    "proposal",
    "database",
    "backlog",
    "release",
    "presentation",
    "slides",
    "travel plan",
    "onboarding",
    "offsite",
    "hiring plan",
    "newsletter",
    "website",
    "test plan",
    "dashboard",
    "survey",
    "workshop",
    "strategy",
    "schedule",
    "timeline",
    "review",
    "feedback",
    "agenda",
    "minutes",
    "lab results",
    "data model",
    "API",
    "logo design",
    "price list",
    "forecast",
    "audit",
    "training",
    "handbook",
    "checklist",
    "migration",
    "deployment",
    "server",
    "license",
    "partnership",
    "campaign",
    "brochure",
    "spreadsheet",
    "floor plan",
    "build",
    "prototype",
    "requirements",
    "design doc",
    "postmortem",
    "interview",
    "demo",
    "estimate",
    "quarterly plan",
    "team goals",
    "expense claim",
    "inventory",
    "supplier list",
    "customer call",
    "support queue",
    "sales pipeline",
    "security review",
    "style guide",
    "hotfix",
    "conference talk",
    "lab notebook",
    "tax return",
    "insurance",
};

// Used in meeting, note and task titles and as one word in six of sentence().
constexpr const char *adjectives[] = {
    "quarterly", "annual",    "new",      "draft",   "final",    "internal",  "external", "monthly",
    "weekly",    "urgent",    "revised",  "shared",  "current",  "initial",   "second",   "open",
    "pending",   "updated",   "customer", "product", "regional", "technical", "legal",    "marketing",
    "mobile",    "available", "stable",   "remote",  "local",    "public",    "small",    "large",
};

constexpr const char *meetingKinds[] = {
    "sync", "review", "kickoff", "standup", "planning", "retrospective", "check-in",  "workshop",
    "demo", "call",   "lunch",   "debrief", "briefing", "alignment",     "interview", "steering committee",
};

constexpr const char *teams[] = {
    "platform", "design",   "sales", "marketing", "finance", "support",  "data", "mobile",
    "web",      "research", "legal", "people",    "ops",     "security", "lab",  "product",
};

constexpr const char *orgWords[] = {
    "North",   "Blue",     "Silver", "Granite",   "Maple",  "Harbor",  "Summit",  "Cedar",
    "Falcon",  "River",    "Bright", "Iron",      "Oak",    "Crystal", "Pioneer", "Atlas",
    "Beacon",  "Coastal",  "Delta",  "Evergreen", "Fable",  "Globe",   "Helix",   "Ivory",
    "Juniper", "Keystone", "Lumen",  "Meridian",  "Nimbus", "Orbit",
};

constexpr const char *orgSuffixes[] = {
    "Labs",   "Systems", "Partners",  "Consulting", "GmbH", "Inc.",   "Group", "Analytics",
    "Studio", "Works",   "Logistics", "Foundation", "Bank", "Health", "Media", "Software",
};

constexpr const char *projectWords[] = {
    "redesign", "migration", "launch",  "rollout", "upgrade",   "integration", "pilot",  "programme",
    "refresh",  "overhaul",  "rebuild", "study",   "expansion", "cleanup",     "portal", "initiative",
};

constexpr const char *workTitles[] = {
    "Engineer",
    "Senior Engineer",
    "Product Manager",
    "Designer",
    "Sales Lead",
    "Account Manager",
    "CFO",
    "CTO",
    "Head of Support",
    "Data Analyst",
    "Lab Technician",
    "Office Manager",
    "Consultant",
    "Recruiter",
    "Marketing Lead",
    "Project Manager",
    "Researcher",
    "Architect",
    "Team Lead",
    "Director",
};

// Four words in six of sentence() and one in five of noteSentence() come from here.
constexpr const char *fillerWords[] = {
    "the",   "a",    "we",     "they",    "and",   "but",     "with",     "about",   "for",       "from",
    "next",  "week", "agreed", "decided", "asked", "need",    "should",   "will",    "could",     "before",
    "after", "team", "client", "numbers", "issue", "risk",    "plan",     "update",  "meeting",   "call",
    "still", "open", "later",  "first",   "again", "today",   "tomorrow", "Friday",  "Monday",    "probably",
    "more",  "less", "time",   "cost",    "scope", "quality", "owner",    "details", "questions", "answers",
};

// The further words of notes: some thousands of made-up words of two to
// four syllables, the same on every run. Notes draw them with a skewed
// (Zipf-like) frequency, as real text does: a few words occur in most
// notes, most words in few, so a full-text index has long and short lists
// alike.
const std::vector<QString> &noteVocabulary()
{
    // Built once on first call from its own fixed seed, independent of the options' seed, so every
    // record set draws from the same vocabulary.
    static const std::vector<QString> words = [] {
        static constexpr const char *syllables[] = {
            "ka", "lo",  "ver", "min", "ta",  "sol", "ri",  "den", "mar", "qui", "bel", "nor", "pa", "ste",
            "lu", "gra", "fen", "co",  "dra", "vi",  "ton", "sa",  "mel", "ur",  "chi", "pol", "ne", "ban",
        };
        constexpr size_t count = sizeof(syllables) / sizeof(syllables[0]);
        std::vector<QString> result;
        std::mt19937 rng(20240517);
        QSet<QString> seen;
        // Draws until there are 4000 distinct words; a repeated draw is dropped, so each rank is a
        // different word.
        while (result.size() < 4000) {
            QString word;
            // 2 to 4 syllables, each one of the 28 above.
            const int parts = 2 + static_cast<int>(rng() % 3);
            for (int i = 0; i < parts; ++i)
                word += QLatin1String(syllables[rng() % count]);
            if (!seen.contains(word)) {
                seen.insert(word);
                result.push_back(word);
            }
        }
        return result;
    }();
    return words;
}

// Wraps a C array as a span whose length comes from the array type, for pick() and word().
template <typename T, size_t N> constexpr std::span<const T> list(const T (&array)[N])
{
    return std::span<const T>(array, N);
}

// ---------------------------------------------------------------------------

enum Kind { PersonKind, OrgKind, MeetingKind, NoteKind, TaskKind, ProjectKind, KindCount };

// Indexed by Kind, so the array's order must follow the enum's.
const QString &typeName(Kind kind)
{
    static const std::array<QString, KindCount> names = {RecordType::Person,  RecordType::Org,
                                                         RecordType::Meeting, RecordType::Note,
                                                         RecordType::Task,    RecordType::Project};
    return names[kind];
}

// Shares in percent, in Kind order.
constexpr std::array<int, KindCount> kindShare = {20, 5, 20, 25, 25, 5};

// Tags as planned, one byte per link; tagText turns them into the index's tag strings.
enum Tag : std::uint8_t {
    AttendeeTag,
    MemberTag,
    ManagerTag,
    ParentOrgTag,
    OwnerTag,
    ProjectTag,
    ProjectTaskTag,
    MeetingTaskTag,
    PlainTag
};

// PlainTag, and any value outside the enum, falls through to the plain link tag.
const QString &tagText(Tag tag)
{
    switch (tag) {
    case AttendeeTag:
        return LinkTag::Attendee;
    case MemberTag:
        return LinkTag::Member;
    case ManagerTag:
        return LinkTag::Manager;
    case ParentOrgTag:
        return LinkTag::ParentOrg;
    case OwnerTag:
        return LinkTag::Owner;
    case ProjectTag:
        return LinkTag::Project;
    case ProjectTaskTag:
        return LinkTag::ProjectTask;
    case MeetingTaskTag:
        return LinkTag::MeetingTask;
    case PlainTag:
        break;
    }
    return LinkTag::Link;
}

// A link planned from one item to another; target is a position in _items.
struct LinkPlan
{
    int target;
    Tag tag;
};

// One record as planned, before recordJson turns it into the stored JSON.
struct Item
{
    Kind kind;
    int day; // 0 .. 729
    // Milliseconds since the epoch; planItems sorts _items by it, so positions are creation order.
    qint64 created;
    // Stored as _active 0 when false.
    bool active = true;
    // Assigned after the sort, in creation order.
    QString id;
    QString title;
    // Set only for people; used for the title and the e-mail and website fields.
    QString firstName;
    QString lastName;
    // Outgoing links; addLink keeps at most one per target.
    std::vector<LinkPlan> links;
};

class Generator
{
public:
    // Seeds the single random engine; every later draw depends on this seed and on the order in
    // which the plan steps call it.
    Generator(const QString &dir, const QString &indexDbPath, const RecordSetOptions &options)
        : _dir(dir), _indexDbPath(indexDbPath), _options(options), _rng(options.seed)
    {
    }

    // Run once per Generator: _byKind and the info tallies only grow.
    RecordSetInfo run();

private:
    // Random helpers.
    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(_rng); }
    // uniform includes both ends, as std::uniform_int_distribution does, so low must not exceed
    // high; chance takes p from 0 to 1.
    bool chance(double p) { return std::bernoulli_distribution(p)(_rng); }
    template <typename T> const T &pick(std::span<const T> values)
    {
        // values must not be empty, since an empty span would call uniform(0, -1).
        return values[static_cast<size_t>(uniform(0, static_cast<int>(values.size()) - 1))];
    }
    // The list entries are read as UTF-8.
    QString word(std::span<const char *const> values) { return QString::fromUtf8(pick(values)); }
    QString uuid();
    static QString capitalised(QString text);

    void planItems();
    void planTitles();
    void planLinks();
    int pickPerson();
    void addLink(int source, int target, Tag tag);
    void planBusyProject(std::vector<int> &freeTasks);

    QString sentence(int minWords, int maxWords);
    // A sentence of a note: office words and words of the note vocabulary.
    QString noteSentence(int minWords, int maxWords);
    QString richText(int minChars, int maxChars);
    QString recordJson(const Item &item);
    void store();
    void countAttendance();

    QString _dir;
    QString _indexDbPath;
    RecordSetOptions _options;
    std::mt19937_64 _rng;
    // The span runs from _firstDay to _lastDay, both included, 730 days.
    QDate _firstDay;
    QDate _lastDay;
    // Day offsets from _firstDay of the two reserved days; _busyDayIndex stays -1 when no busy day
    // is asked for.
    int _benchmarkDayIndex = 0;
    int _busyDayIndex = -1;
    // The plan in creation order once planItems has run; every index in the other members points
    // into it.
    std::vector<Item> _items;
    // Positions in _items for each kind, in creation order.
    std::array<std::vector<int>, KindCount> _byKind;
    // The one project that holds far more tasks and meetings than the rest;
    // -1 when the set has no project.
    int _busyProject = -1;
    // Per item, whether that meeting is given a project link to the busy project.
    std::vector<bool> _busyProjectMeeting;
    // Filled by store() and run().
    RecordSetInfo _info;
};

QString Generator::uuid()
{
    // Version 4 layout from the seeded generator, so a seed gives the same ids.
    std::array<unsigned char, 16> bytes;
    // Two 64-bit draws give the 16 bytes, low byte first.
    for (size_t i = 0; i < bytes.size(); i += 8) {
        const std::uint64_t value = _rng();
        for (size_t j = 0; j < 8; ++j)
            bytes[i + j] = static_cast<unsigned char>(value >> (8 * j));
    }
    // The top nibble of byte 6 becomes 4, the version, and the top two bits of byte 8 become 10,
    // the variant.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping of 36 characters.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += hex[bytes[i] >> 4];
        text += hex[bytes[i] & 0x0F];
    }
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Uppercases only the first character; an empty text is returned unchanged.
QString Generator::capitalised(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

// Decides each record's kind, day and creation time, sorts the records by that time, and then
// gives ids and the active flag and fills _byKind.
void Generator::planItems()
{
    const int n = _options.records;
    std::array<int, KindCount> counts{};
    int assigned = 0;
    for (int k = 0; k < KindCount; ++k) {
        // Integer shares round down and the remainder goes to notes; for n = 7 the shares give 1,
        // 0, 1, 1, 1, 0, which is 4, so notes get the other 3 and end at 4. For n = 100000 every
        // share is exact.
        counts[static_cast<size_t>(k)] = n * kindShare[static_cast<size_t>(k)] / 100;
        assigned += counts[static_cast<size_t>(k)];
    }
    counts[NoteKind] += n - assigned;

    std::vector<Kind> kinds;
    kinds.reserve(static_cast<size_t>(n));
    for (int k = 0; k < KindCount; ++k)
        kinds.insert(kinds.end(), static_cast<size_t>(counts[static_cast<size_t>(k)]), static_cast<Kind>(k));
    // The shuffle spreads the kinds randomly over the positions, which then receive their days.
    std::shuffle(kinds.begin(), kinds.end(), _rng);

    // Working days carry most of the records; weekends a few.
    constexpr int dayCount = 730;
    std::vector<double> weights(dayCount);
    // Qt numbers Saturday 6 and Sunday 7, so a weekend day gets a quarter of a working day's
    // share; with 100000 records that is about 174 per working day and 44 per weekend day.
    for (int d = 0; d < dayCount; ++d)
        weights[static_cast<size_t>(d)] = _firstDay.addDays(d).dayOfWeek() >= 6 ? 0.25 : 1.0;
    // The reserved days get no randomly placed records, so their counts are exactly the ones
    // assigned below.
    weights[static_cast<size_t>(_benchmarkDayIndex)] = 0.0;
    if (_busyDayIndex >= 0)
        weights[static_cast<size_t>(_busyDayIndex)] = 0.0;
    std::discrete_distribution<int> dayDistribution(weights.begin(), weights.end());

    // Records are created during the working day, 08:00 to 18:00 local time.
    std::vector<qint64> dayStart(dayCount);
    // Local time, so the epoch values follow the machine's time zone.
    for (int d = 0; d < dayCount; ++d)
        dayStart[static_cast<size_t>(d)] = QDateTime(_firstDay.addDays(d), QTime(8, 0)).toMSecsSinceEpoch();

    // Clamped so the reserved days never take more than n records; the busy day gets only what the
    // benchmark day leaves.
    const int onBenchmarkDay = std::min(_options.benchmarkDayRecords, n);
    const int onBusyDay = _busyDayIndex < 0 ? 0 : std::min(_options.busyDayRecords, n - onBenchmarkDay);
    _items.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        Item &item = _items[static_cast<size_t>(i)];
        item.kind = kinds[static_cast<size_t>(i)];
        // The first positions go to the reserved days; since the kinds were shuffled, those days
        // get a random mix of kinds.
        item.day = i < onBenchmarkDay               ? _benchmarkDayIndex
                   : i < onBenchmarkDay + onBusyDay ? _busyDayIndex
                                                    : dayDistribution(_rng);
        // The offset is under ten hours, so creation falls between 08:00 and 17:59:59.999.
        item.created = dayStart[static_cast<size_t>(item.day)] + uniform(0, 10 * 3600 * 1000 - 1);
    }
    // From here on, positions in _items are creation order, and the ids, _byKind and every later
    // index use them, so links can only be planned after this.
    std::sort(_items.begin(), _items.end(),
              [](const Item &a, const Item &b) { return a.created < b.created; });

    for (int i = 0; i < n; ++i) {
        Item &item = _items[static_cast<size_t>(i)];
        // Ids are drawn after the sort, in creation order. In the active line below the ||
        // short-circuits, so records of the reserved days take no random draw for it.
        item.id = uuid();
        // A few records have been taken out of the lists; the benchmark and
        // busy days keep all of their records so that their listings have a
        // known size.
        item.active = item.day == _benchmarkDayIndex || item.day == _busyDayIndex || !chance(0.02);
        _byKind[item.kind].push_back(i);
    }
}

// Draws a title for each item by its kind; people also keep their first and last names for the
// person fields.
void Generator::planTitles()
{
    for (Item &item : _items) {
        switch (item.kind) {
        case PersonKind:
            item.firstName = word(list(firstNames));
            // Two percent of people get a last name from the accented list.
            item.lastName = chance(0.02) ? word(list(accentedLastNames)) : word(list(lastNames));
            item.title = item.lastName + QStringLiteral(", ") + item.firstName;
            break;
        case OrgKind:
            item.title = chance(0.2)
                             ? QString(word(list(lastNames)) + QStringLiteral(" & Partners"))
                             : QString(word(list(orgWords)) + QLatin1Char(' ') + word(list(orgSuffixes)));
            break;
        case MeetingKind:
            // Five forms with equal odds; the fifth is the bare title "Meeting", so about one
            // meeting in five has that title.
            switch (uniform(0, 4)) {
            case 0:
                item.title = QStringLiteral("1:1 with ") + word(list(firstNames));
                break;
            case 1:
                item.title = capitalised(word(list(teams))) + QLatin1Char(' ') + word(list(meetingKinds));
                break;
            case 2:
                item.title = capitalised(word(list(nouns))) + QLatin1Char(' ') + word(list(meetingKinds));
                break;
            case 3:
                item.title = capitalised(word(list(adjectives))) + QLatin1Char(' ') + word(list(teams)) +
                             QLatin1Char(' ') + word(list(meetingKinds));
                break;
            default:
                item.title = QStringLiteral("Meeting");
                break;
            }
            break;
        case NoteKind:
            // As for meetings, about one note in five gets the bare title "Note".
            switch (uniform(0, 4)) {
            case 0:
                item.title = QStringLiteral("Notes on ") + word(list(nouns));
                break;
            case 1:
                item.title = capitalised(word(list(nouns))) + QStringLiteral(" ideas");
                break;
            case 2:
                item.title = QStringLiteral("Thoughts on the ") + word(list(adjectives)) + QLatin1Char(' ') +
                             word(list(nouns));
                break;
            case 3:
                item.title = capitalised(word(list(adjectives))) + QLatin1Char(' ') + word(list(nouns));
                break;
            default:
                item.title = QStringLiteral("Note");
                break;
            }
            break;
        case TaskKind:
            // Five percent of tasks start with a digit.
            if (chance(0.05)) {
                item.title = word(list(digitTaskStarts)) + QLatin1Char(' ') + word(list(nouns));
                break;
            }
            // 40 % of the other task titles get an adjective between the verb and the noun.
            item.title = word(list(taskVerbs)) + QLatin1Char(' ') +
                         (chance(0.4) ? QString(word(list(adjectives)) + QLatin1Char(' ')) : QString()) +
                         word(list(nouns));
            break;
        case ProjectKind:
            // 30 % are "Project" followed by a word from the organisation list.
            item.title =
                chance(0.3)
                    ? QString(QStringLiteral("Project ") + word(list(orgWords)))
                    : QString(capitalised(word(list(nouns))) + QLatin1Char(' ') + word(list(projectWords)));
            break;
        // Never an item's kind; listed so that the switch covers the whole enum.
        case KindCount:
            break;
        }
    }
}

// Most people turn up now and then; a small core team turns up everywhere,
// which is what makes some people's link lists long.
int Generator::pickPerson()
{
    // people must not be empty; every caller checks havePeople or the count first.
    const std::vector<int> &people = _byKind[PersonKind];
    // The core is the first up to 20 people in creation order. With 20000 people, each core member
    // is picked about once in 80 draws and any other person about once in 26700.
    const int core = std::min<int>(20, static_cast<int>(people.size()));
    if (chance(0.25))
        return people[static_cast<size_t>(uniform(0, core - 1))];
    return people[static_cast<size_t>(uniform(0, static_cast<int>(people.size()) - 1))];
}

void Generator::addLink(int source, int target, Tag tag)
{
    if (source == target)
        return;
    // The index keeps one link per source and target, and the views replace
    // a link to the same record rather than add a second one.
    std::vector<LinkPlan> &links = _items[static_cast<size_t>(source)].links;
    for (const LinkPlan &link : links) {
        // The first tag planned for a target wins; a later link to it with another tag is dropped.
        if (link.target == target)
            return;
    }
    links.push_back({target, tag});
}

// Visits the items in creation order, plans typed links by kind and then a few plain ones; each
// task joins at most one project or meeting.
void Generator::planLinks()
{
    const bool havePeople = !_byKind[PersonKind].empty();
    // The tasks still free to be placed; the busy project takes its share before the pool is cut.
    std::vector<int> freeTasks = _byKind[TaskKind];
    std::shuffle(freeTasks.begin(), freeTasks.end(), _rng);
    // Example: 25000 tasks with 500 taken here leave 24500, of which the cut below keeps 14700 for
    // projects and meetings and leaves 9800 without one.
    planBusyProject(freeTasks);
    // About 40 % of tasks stand alone, in no project or meeting.
    freeTasks.resize(freeTasks.size() * 6 / 10);
    // Takes from the back, so each task is handed out only once; when the pool runs out, later
    // projects and meetings get fewer tasks or none.
    const auto takeTask = [&]() -> std::optional<int> {
        if (freeTasks.empty())
            return std::nullopt;
        const int task = freeTasks.back();
        freeTasks.pop_back();
        return task;
    };

    const int n = static_cast<int>(_items.size());
    for (int i = 0; i < n; ++i) {
        const Kind kind = _items[static_cast<size_t>(i)].kind;
        switch (kind) {
        case OrgKind:
            if (havePeople) {
                // These are numbers of draws; addLink drops repeated picks of one person, so an
                // org may end up with fewer members.
                for (int m = uniform(2, 10); m > 0; --m)
                    addLink(i, pickPerson(), MemberTag);
            }
            // 15 % of orgs link to a parent org when another org exists; a pick of the org itself
            // is dropped by addLink.
            if (_byKind[OrgKind].size() > 1 && chance(0.15))
                addLink(i, pick(std::span<const int>(_byKind[OrgKind])), ParentOrgTag);
            break;
        case MeetingKind:
            if (havePeople) {
                for (int m = uniform(2, 7); m > 0; --m)
                    addLink(i, pickPerson(), AttendeeTag);
            }
            // Flagged meetings always link to the busy project; the others link to a random
            // project 35 % of the time.
            if (_busyProjectMeeting[static_cast<size_t>(i)])
                addLink(i, _busyProject, ProjectTag);
            else if (!_byKind[ProjectKind].empty() && chance(0.35))
                addLink(i, pick(std::span<const int>(_byKind[ProjectKind])), ProjectTag);
            // 40 % of meetings take 1 to 3 tasks from the pool.
            if (chance(0.4)) {
                for (int t = uniform(1, 3); t > 0; --t) {
                    if (const auto task = takeTask())
                        addLink(i, *task, MeetingTaskTag);
                }
            }
            break;
        case ProjectKind:
            if (havePeople) {
                for (int m = uniform(2, 8); m > 0; --m)
                    addLink(i, pickPerson(), MemberTag);
            }
            // The busy project has its tasks already.
            for (int t = i == _busyProject ? 0 : uniform(2, 12); t > 0; --t) {
                if (const auto task = takeTask())
                    addLink(i, *task, ProjectTaskTag);
            }
            break;
        case TaskKind:
            // 70 % of tasks get an owner.
            if (havePeople && chance(0.7))
                addLink(i, pickPerson(), OwnerTag);
            break;
        case PersonKind:
            // 40 % of people get a manager; a pick of the person themself is dropped.
            if (_byKind[PersonKind].size() > 1 && chance(0.4))
                addLink(i, pickPerson(), ManagerTag);
            break;
        case NoteKind:
        case KindCount:
            break;
        }
        // Plain links the user made by hand, between records of any type.
        if (n > 1 && chance(0.1)) {
            for (int l = uniform(1, 3); l > 0; --l)
                addLink(i, uniform(0, n - 1), PlainTag);
        }
    }
}

// A real project gathers hundreds of tasks and meetings: one active project,
// chosen before any other links are planned, takes its tasks first and is
// the project of a fixed number of the active meetings.
void Generator::planBusyProject(std::vector<int> &freeTasks)
{
    // Sized to all items so planLinks can read it for any meeting, even when the set has no
    // project.
    _busyProjectMeeting.assign(_items.size(), false);
    // The first active project in creation order becomes the busy one.
    for (const int project : _byKind[ProjectKind]) {
        if (_items[static_cast<size_t>(project)].active) {
            _busyProject = project;
            break;
        }
    }
    if (_busyProject < 0)
        return;
    // At most a third of the free tasks, so the other projects and meetings still get some; 25000
    // tasks cap it at 8333.
    const int tasks = std::min<int>(_options.busyProjectTasks, static_cast<int>(freeTasks.size()) / 3);
    for (int t = 0; t < tasks; ++t) {
        addLink(_busyProject, freeTasks.back(), ProjectTaskTag);
        freeTasks.pop_back();
    }
    std::vector<int> meetings;
    for (const int meeting : _byKind[MeetingKind]) {
        if (_items[static_cast<size_t>(meeting)].active)
            meetings.push_back(meeting);
    }
    // The shuffle spreads the chosen meetings over the span rather than taking the earliest ones.
    std::shuffle(meetings.begin(), meetings.end(), _rng);
    // Also capped at a third of the active meetings; planLinks acts on the flags when it reaches
    // each meeting.
    const int chosen = std::min<int>(_options.busyProjectMeetings, static_cast<int>(meetings.size()) / 3);
    for (int m = 0; m < chosen; ++m)
        _busyProjectMeeting[static_cast<size_t>(meetings[static_cast<size_t>(m)])] = true;
}

// Office words joined by spaces, capitalised and closed with a period.
QString Generator::sentence(int minWords, int maxWords)
{
    QString text;
    const int words = uniform(minWords, maxWords);
    for (int w = 0; w < words; ++w) {
        if (w > 0)
            text += QLatin1Char(' ');
        // Per word: one in six is a noun, one in six an adjective, and four in six a filler word.
        switch (uniform(0, 5)) {
        case 0:
            text += word(list(nouns));
            break;
        case 1:
            text += word(list(adjectives));
            break;
        default:
            text += word(list(fillerWords));
            break;
        }
    }
    return capitalised(text) + QLatin1Char('.');
}

QString Generator::noteSentence(int minWords, int maxWords)
{
    const std::vector<QString> &vocabulary = noteVocabulary();
    const double size = static_cast<double>(vocabulary.size());
    QString text;
    const int words = uniform(minWords, maxWords);
    for (int w = 0; w < words; ++w) {
        if (w > 0)
            text += QLatin1Char(' ');
        // Per word: one in five is a noun, one in five a filler word, and three in five come from
        // the vocabulary.
        switch (uniform(0, 4)) {
        case 0:
            text += word(list(nouns));
            break;
        case 1:
            text += word(list(fillerWords));
            break;
        default: {
            // Zipf-like: the rank is spread evenly on a logarithmic scale.
            const double u = std::uniform_real_distribution<double>(0.0, 1.0)(_rng);
            // With u in [0, 1), size^u runs from 1 up to size, so rank starts at 0, and half of
            // all draws fall on the first 63 words: u = 0.5 gives 4000^0.5 ≈ 63.2, which is rank
            // 62.
            const auto rank = static_cast<size_t>(std::pow(size, u)) - 1;
            text += vocabulary[std::min(rank, vocabulary.size() - 1)];
            break;
        }
        }
    }
    return capitalised(text) + QLatin1Char('.');
}

// A document as the notes editor stores it: compact JSON of insert
// operations, with the headings, lists and bold runs people use.
QString Generator::richText(int minChars, int maxChars)
{
    // The target is in characters of inserted text, counted roughly with each newline as one.
    const int target = uniform(minChars, maxChars);
    Json ops = Json::array();
    // Each call adds one operation; attributes, when given, are stored beside the text.
    const auto insert = [&](const QString &text, Json attributes = Json()) {
        Json op = Json::object();
        op["insert"] = toStd(text);
        if (!attributes.is_null())
            op["attributes"] = std::move(attributes);
        ops.push_back(std::move(op));
    };
    int length = 0;
    // In 30 % of documents a heading comes first; its level sits on the newline that follows it.
    if (chance(0.3)) {
        const QString heading = capitalised(word(list(nouns)));
        insert(heading);
        insert(QStringLiteral("\n"), Json{{"header", uniform(1, 3)}});
        length += static_cast<int>(heading.size()) + 1;
    }
    // Adds lists or paragraphs until the count reaches the target, so the text is at least that
    // long and may run over by up to one paragraph.
    while (length < target) {
        // A quarter of blocks are lists of 2 to 4 items, 70 % of them bullets and the rest
        // unchecked boxes; a list stops early once the target is reached.
        if (chance(0.25)) {
            for (int b = uniform(2, 4); b > 0 && length < target; --b) {
                const QString item = sentence(3, 8);
                insert(item);
                insert(QStringLiteral("\n"), Json{{"list", chance(0.7) ? "bullet" : "unchecked"}});
                length += static_cast<int>(item.size()) + 1;
            }
        } else {
            QString paragraph;
            for (int s = uniform(1, 4); s > 0; --s) {
                if (!paragraph.isEmpty())
                    paragraph += QLatin1Char(' ');
                paragraph += noteSentence(6, 16);
            }
            // A fifth of paragraphs start with a bold label, inserted as a run of its own.
            if (chance(0.2)) {
                const QString bold = capitalised(word(list(nouns))) + QStringLiteral(": ");
                insert(bold, Json{{"bold", true}});
                length += static_cast<int>(bold.size());
            }
            // The paragraph and its newline go in as one unformatted insert.
            insert(paragraph + QLatin1Char('\n'));
            length += static_cast<int>(paragraph.size()) + 1;
        }
    }
    return toQString(ops.dump());
}

// Builds the stored JSON of one item: the fields all records share, its links, and then the fields
// of its kind.
QString Generator::recordJson(const Item &item)
{
    const QDate day = _firstDay.addDays(item.day);
    // The last update comes 0 to 3 days after creation in whole seconds, capped at 23:59 on the
    // last day.
    const qint64 updated = std::min(item.created + qint64(uniform(0, 3 * 24 * 3600)) * 1000,
                                    QDateTime(_lastDay, QTime(23, 59)).toMSecsSinceEpoch());

    Json links = Json::array();
    for (const LinkPlan &plan : item.links) {
        const Item &target = _items[static_cast<size_t>(plan.target)];
        // Only task links inside a project or meeting carry the task's title; every other link
        // stores an empty title.
        const bool titled = plan.tag == ProjectTaskTag || plan.tag == MeetingTaskTag;
        Json link = Json::object();
        // Each link gets its own id, which takes two more draws from the engine.
        link["_id"] = toStd(uuid());
        link["_recordId"] = toStd(target.id);
        link["_title"] = titled ? toStd(target.title) : std::string();
        link["_type"] = toStd(typeName(target.kind));
        link["_description"] = "";
        link["_tags"] = Json::array({toStd(tagText(plan.tag))});
        // A link carries the creation time of its source record.
        link["_createDate"] = item.created;
        links.push_back(std::move(link));
    }

    Json object = Json::object();
    object["_id"] = toStd(item.id);
    object["_title"] = toStd(item.title);
    object["_type"] = toStd(typeName(item.kind));
    object["_path"] = "";
    object["_createDate"] = item.created;
    object["_lastUpdateDate"] = updated;
    object["_createYear"] = day.year();
    object["_createMonth"] = day.month();
    object["_createDay"] = day.day();
    object["_active"] = item.active ? 1 : 0;
    object["_links"] = std::move(links);

    // With chance p, a rich-text note of minChars to maxChars; otherwise an empty string.
    const auto maybeNotes = [&](double p, int minChars, int maxChars) {
        return chance(p) ? toStd(richText(minChars, maxChars)) : std::string();
    };
    // Days from the record's day to the last day; 0 for records of the last day.
    const int ageDays = static_cast<int>(day.daysTo(_lastDay));

    switch (item.kind) {
    case PersonKind: {
        // The lowercased first.last, shared by the e-mail and website fields.
        const std::string email = (item.firstName + QLatin1Char('.') + item.lastName).toLower().toStdString();
        object["firstName"] = toStd(item.firstName);
        object["lastName"] = toStd(item.lastName);
        // 15 % of people have a middle initial: a capital letter and a period.
        object["middleName"] =
            chance(0.15) ? std::string(1, static_cast<char>('A' + uniform(0, 25))) + "." : std::string();
        object["workTitle"] = chance(0.8) ? std::string(pick(list(workTitles))) : std::string();
        const std::vector<int> &orgs = _byKind[OrgKind];
        // The company is the title of any org in the set, with no link to it.
        object["company"] = !orgs.empty() && chance(0.7)
                                ? toStd(_items[static_cast<size_t>(pick(std::span<const int>(orgs)))].title)
                                : std::string();
        object["email"] = chance(0.8) ? email + "@example.com" : std::string();
        object["workPhone"] = chance(0.5) ? "+1 555 01" + std::to_string(uniform(10, 99)) : std::string();
        object["mobilePhone"] =
            chance(0.4) ? "+49 151 " + std::to_string(uniform(1000000, 9999999)) : std::string();
        object["website"] = chance(0.1) ? "https://example.com/" + email : std::string();
        // The day stays within 1 to 28, so the date is valid in every month.
        object["birthday"] = chance(0.2) ? toStd(QDate(1970 + uniform(0, 35), uniform(1, 12), uniform(1, 28))
                                                     .toString(QStringLiteral("d MMMM yyyy")))
                                         : std::string();
        object["notes"] = maybeNotes(0.3, 80, 400);
        break;
    }
    case OrgKind:
        object["description"] = chance(0.5) ? toStd(sentence(5, 15)) : std::string();
        object["notes"] = maybeNotes(0.3, 100, 500);
        break;
    case MeetingKind:
        object["description"] = chance(0.4) ? toStd(sentence(5, 15)) : std::string();
        object["agenda"] = "";
        object["notes"] = maybeNotes(0.7, 200, 900);
        object["actionItems"] = Json::array();
        break;
    case NoteKind:
        // A few hundred words.
        object["notes"] = toStd(richText(1200, 3000));
        break;
    case TaskKind: {
        // About a third of all tasks are done.
        const bool completed = chance(ageDays > 14 ? 0.35 : 0.15);
        object["completed"] = completed;
        // 60 % of tasks are due 1 to 30 days after their day; the rest get null.
        object["dueDate"] =
            chance(0.6) ? Json(toStd(IsoDateTime::local(day.addDays(uniform(1, 30))).toIsoString())) : Json();
        object["notes"] = maybeNotes(0.4, 50, 300);
        // Priority 3 is drawn four times in eight.
        static constexpr int priorities[] = {1, 2, 3, 3, 3, 3, 4, 5};
        object["priority"] = pick(list(priorities));
        // Completion falls 0 to min(ageDays, 20) days after the task's day, so it is never after
        // the last day.
        object["completedDate"] =
            completed ? Json(toStd(IsoDateTime::local(
                                       day.addDays(uniform(0, std::min(ageDays, 20))),
                                       QTime(uniform(8, 18), uniform(0, 59), uniform(0, 59), uniform(0, 999)),
                                       uniform(1, 999))
                                       .toIsoString()))
                      : Json();
        // 0 when the task has no estimate.
        object["estimatedDurationDays"] = chance(0.3) ? uniform(1, 10) : 0;
        object["description"] = chance(0.3) ? toStd(sentence(4, 12)) : std::string();
        break;
    }
    case ProjectKind:
        // Projects older than 180 days are completed 45 % of the time, younger ones 10 %.
        object["completed"] = chance(ageDays > 180 ? 0.45 : 0.1);
        object["description"] = toStd(sentence(6, 18));
        object["notes"] = maybeNotes(0.8, 200, 900);
        // Left empty; the project's tasks are planned as ProjectTask links.
        object["projectTasks"] = Json::array();
        break;
    case KindCount:
        break;
    }
    // Pretty-printed with an indent of two spaces.
    return toQString(object.dump(2));
}

// Starts from an empty index and stores every item through the program's record classes,
// committing every batchSize records.
void Generator::store()
{
    // If the old database cannot be removed, the run stops with an IoError.
    if (!Index::removeDatabaseFiles(_indexDbPath))
        throw IoError(QStringLiteral("Cannot delete the old index database ") + _indexDbPath);
    Store store(_dir, _indexDbPath);
    store.init();
    _info.recordDir = store.recordDir();

    Index &index = store.index();
    int inBatch = 0;
    std::optional<Index::Batch> batch;
    for (const Item &item : _items) {
        // A batch is opened only when a record is about to be stored, so an empty batch is never
        // committed at the end.
        if (!batch)
            batch.emplace(index);
        // Through the record classes and the Store, so files and index rows
        // are exactly what the program writes.
        const std::shared_ptr<KSRecord> record = KSRecord::getRecord(recordJson(item), typeName(item.kind));
        store.storeRecord(*record);
        // With batchSize 1000 and 2500 items, commits come after records 1000 and 2000, and the
        // commit below takes the last 500; a batchSize of 0 or less commits after every record.
        if (++inBatch >= _options.batchSize) {
            batch->commit();
            batch.reset();
            inBatch = 0;
        }
    }
    if (batch)
        batch->commit();
}

// The steps run in a fixed order so that the engine's draws, and with them the set, repeat;
// planItems needs the days, and store() needs the whole plan.
RecordSetInfo Generator::run()
{
    // Zero records is allowed and gives an empty set.
    if (_options.records < 0)
        throw ArgumentError("The number of records cannot be negative");
    QElapsedTimer timer;
    timer.start();

    // Without a lastDay the span ends today, so the dates, and the days that fall on weekends,
    // depend on the day of the run.
    _lastDay = _options.lastDay.isValid() ? _options.lastDay : QDate::currentDate();
    // Going 729 days back gives 730 days with both ends included, matching the day offsets 0 to
    // 729.
    _firstDay = _lastDay.addDays(-729);
    // A working day about a third of the way in.
    _benchmarkDayIndex = 243;
    // Moved forward past a Saturday or Sunday, at most two steps.
    while (_firstDay.addDays(_benchmarkDayIndex).dayOfWeek() >= 6)
        ++_benchmarkDayIndex;
    if (_options.busyDayRecords > 0) {
        // About two thirds of the way in, also moved forward to a working day.
        _busyDayIndex = 486;
        while (_firstDay.addDays(_busyDayIndex).dayOfWeek() >= 6)
            ++_busyDayIndex;
    }

    planItems();
    planTitles();
    planLinks();
    store();

    _info.dir = _dir;
    _info.indexDbPath = _indexDbPath;
    _info.records = static_cast<int>(_items.size());
    _info.firstDay = _firstDay;
    _info.lastDay = _lastDay;
    _info.benchmarkDay = _firstDay.addDays(_benchmarkDayIndex);
    if (_busyDayIndex >= 0)
        _info.busyDay = _firstDay.addDays(_busyDayIndex);

    // For each item, how many links between two active records touch it, counted at both ends.
    std::vector<int> linkedRecords(_items.size(), 0);
    for (size_t i = 0; i < _items.size(); ++i) {
        const Item &item = _items[i];
        _info.countByType[typeName(item.kind)] += 1;
        _info.links += static_cast<int>(item.links.size());
        if (!item.active)
            ++_info.inactive;
        if (item.day == _benchmarkDayIndex)
            ++_info.benchmarkDayRecords;
        if (item.day == _busyDayIndex)
            ++_info.busyDayRecords;
        // The first active record of each type, in creation order, becomes its sample.
        if (item.active && !_info.sampleIdByType.contains(typeName(item.kind)))
            _info.sampleIdByType[typeName(item.kind)] = item.id;
        if (!item.active)
            continue;
        for (const LinkPlan &link : item.links) {
            if (!_items[static_cast<size_t>(link.target)].active)
                continue;
            ++linkedRecords[i];
            ++linkedRecords[static_cast<size_t>(link.target)];
        }
    }
    for (const int person : _byKind[PersonKind]) {
        const Item &item = _items[static_cast<size_t>(person)];
        // Strictly greater, so on a tie the earliest person in creation order stays.
        if (item.active && linkedRecords[static_cast<size_t>(person)] > _info.busyPersonLinkedRecords) {
            _info.busyPersonLinkedRecords = linkedRecords[static_cast<size_t>(person)];
            _info.busyPersonId = item.id;
        }
    }
    if (_busyProject >= 0) {
        const Item &project = _items[static_cast<size_t>(_busyProject)];
        _info.busyProjectId = project.id;
        // Counts the project's ProjectTask links; for the busy project only planBusyProject adds
        // them.
        for (const LinkPlan &link : project.links) {
            if (link.tag == ProjectTaskTag)
                ++_info.busyProjectTasks;
        }
        // Counts the meetings flagged for the busy project, each of which got the project link.
        for (size_t i = 0; i < _items.size(); ++i) {
            if (_busyProjectMeeting[i])
                ++_info.busyProjectMeetings;
        }
    }
    countAttendance();
    // Seconds for the whole run, storing included.
    _info.seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    return _info;
}

// Attendance as the Meetings tab of a person card counts it: active meetings
// with an "Attendee" link to an active person.
void Generator::countAttendance()
{
    // Indexed by item; any target of an Attendee link from an active meeting is counted, but only
    // active people are compared.
    std::vector<int> attended(_items.size(), 0);
    for (const int meeting : _byKind[MeetingKind]) {
        const Item &item = _items[static_cast<size_t>(meeting)];
        if (!item.active)
            continue;
        for (const LinkPlan &link : item.links) {
            if (link.tag == AttendeeTag)
                ++attended[static_cast<size_t>(link.target)];
        }
    }
    for (const int person : _byKind[PersonKind]) {
        const Item &item = _items[static_cast<size_t>(person)];
        // Strictly greater, so on a tie the earliest person stays.
        if (item.active && attended[static_cast<size_t>(person)] > _info.busiestAttendeeMeetings) {
            _info.busiestAttendeeMeetings = attended[static_cast<size_t>(person)];
            _info.busiestAttendeeId = item.id;
        }
    }
}

} // namespace

RecordSetInfo generateRecordSet(const QString &dir, const QString &indexDbPath,
                                const RecordSetOptions &options)
{
    return Generator(dir, indexDbPath, options).run();
}

// The other options keep their defaults.
RecordSetInfo generateRecordSet(const QString &dir, const QString &indexDbPath, int n, unsigned seed)
{
    RecordSetOptions options;
    options.records = n;
    options.seed = seed;
    return generateRecordSet(dir, indexDbPath, options);
}

// A readable summary of the info over several lines; the busy day line appears only when a busy
// day was made.
QString describe(const RecordSetInfo &info)
{
    QString text;
    // Seconds are shown with one decimal.
    text += QStringLiteral("records: %1 (%2 inactive), links: %3, generated in %4 s\n")
                .arg(info.records)
                .arg(info.inactive)
                .arg(info.links)
                .arg(info.seconds, 0, 'f', 1);
    // One line per type with its count and sample id; the id is empty when the type had no active
    // record.
    for (const auto &[type, count] : info.countByType)
        text += QStringLiteral("  %1: %2, e.g. %3\n")
                    .arg(type)
                    .arg(count)
                    .arg(info.sampleIdByType.contains(type) ? info.sampleIdByType.at(type) : QString());
    text += QStringLiteral("days: %1 to %2\n")
                .arg(info.firstDay.toString(Qt::ISODate), info.lastDay.toString(Qt::ISODate));
    text += QStringLiteral("benchmark day: %1 with %2 records\n")
                .arg(info.benchmarkDay.toString(Qt::ISODate))
                .arg(info.benchmarkDayRecords);
    if (info.busyDay.isValid())
        text += QStringLiteral("busy day: %1 with %2 records\n")
                    .arg(info.busyDay.toString(Qt::ISODate))
                    .arg(info.busyDayRecords);
    text += QStringLiteral("busiest person: %1 with about %2 linked records\n")
                .arg(info.busyPersonId)
                .arg(info.busyPersonLinkedRecords);
    text += QStringLiteral("busiest project: %1 with %2 tasks and %3 meetings\n")
                .arg(info.busyProjectId)
                .arg(info.busyProjectTasks)
                .arg(info.busyProjectMeetings);
    text += QStringLiteral("busiest attendee: %1 at %2 active meetings\n")
                .arg(info.busiestAttendeeId)
                .arg(info.busiestAttendeeMeetings);
    text += QStringLiteral("record directory: %1\nindex: %2\n").arg(info.recordDir, info.indexDbPath);
    return text;
}

} // namespace bench
