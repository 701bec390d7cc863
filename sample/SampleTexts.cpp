/*
 * Holds the word lists that sample records are drawn from, as constant vectors for
 * SampleRandom::pick to index. Each slot has the same chance, so a text listed twice comes up
 * about twice as often. The index is a remainder by the list's size, so adding or removing an
 * entry changes what a given seed picks. The header must be included, because its extern
 * declarations give these constants external linkage. They are filled at program start, so another
 * file's static initialiser can't count on them.
 */
#include "sample/SampleTexts.h"

namespace dorven::sample::texts {

// Accented letters are code page 1252 bytes: \xE9 e acute, \xEB e diaeresis,
// \xE7 c cedilla, \xF6 o diaeresis, \xFC u diaeresis, \xF1 n tilde, \xE1 a acute.

const std::vector<std::string> kTitles = {
    "Mr", "Mr", "Mr", "MR", "mr", "Mr.", "mr.", "Mrs", "Mrs", "MRS", "Mrs.", "Ms", "ms", "Ms.", "Miss",
    "Miss", "MISS", "Dr", "Dr.", "dr.", " Dr", "Prof", "Rev.", "Sr", "Mx", "", "", " Mr"};

// A hex escape takes in every hex digit after it, so \xE9 followed directly by e would be one
// value too large for a char. Splitting the literal ends the escape, and the compiler joins the
// halves into one entry. setAddress uses only the first character, which for " Anne" is the blank.
const std::vector<std::string> kChristianNames = {
    "John", "JOHN", "john", "Mary", "Margaret", "David", "Susan", "Peter ", " Anne", "Catherine", "Michael",
    "Ren\xE9" "e", "Jos\xE9", "Zo\xEB", "Fran\xE7ois", "J\xFCrgen", "Bj\xF6rn", "Nu\xF1o", "Ahmed", "Priya",
    "Siobhan", "Ewan", "Gwen", "Mohammed", "Wei", "Agnieszka", "Tom", "T.", "Elizabeth-Anne", "", "Ian",
    "CHRISTOPHER", "Jean-Paul", "Olu"};

// More code page 1252 bytes: \xED i acute, \xE8 e grave, \xC5 A with ring, \xFA u acute. Literals
// are split where a or e follows, as those are hex digits; l, v and s need no split.
const std::vector<std::string> kSurnames = {
    "Smith", "SMITH", "smith", "Jones", "Williams", "Brown", "Taylor", " Davies", "Evans ", "O'Brien",
    "McDonald", "MacLeod", "Wilson", "Thomas", "Roberts", "Johnson", "Lewis", "Walker", "Robinson", "Wood",
    "Thompson", "White", "Watson", "Jackson", "Wright", "Green", "Harris", "Cooper", "King", "Lee",
    "M\xFCller", "Garc\xED" "a", "Lef\xE8vre", "\xC5str\xF6m", "N\xFA\xF1" "ez", "Patel", "Khan", "Nguyen",
    "Van der Berg", "de la Cruz", "Smith-Jones", "St. John", "ap Rhys", "Fitzgerald-Hamilton"};

// With ten slots, "Male" comes up in about 2 picks of 10 and "male" in 1.
const std::vector<std::string> kSexes = {"Male", "Male", "Female", "Female", "male", "FEMALE", "M", "F", "Unknown", ""};

const std::vector<std::string> kCategories = {
    "Staff", "Staff", "STAFF", "Student", "student.", "Visitor", " Visitor", "Contractor", "Retired staff",
    "Postgraduate", "Nurse", "", "Agency"};

const std::vector<std::string> kDepartments = {
    "Estates", "ESTATES", "Catering", "Nursing", "Nursing.", "Administration", "Finance", "IT", "i.t.",
    "Security", " Housekeeping", "Medical School", "Chemistry Dept.", "", "Physics"};

// Ignoring case, outer blanks and full stops joins the three spellings of standing order, but DD
// and Direct Debit stay different texts.
const std::vector<std::string> kHowPay = {
    "Standing Order", "STANDING ORDER", "standing order.", "Cash", "CASH", "Cheque", "Payroll", "payroll",
    "Payroll.", " Bank Transfer", "Direct Debit", "DD", "dd.", "", "Card"};

const std::vector<std::string> kStaffGroups = {
    "Ancillary", "Academic", "ACADEMIC", "Clerical", "Technical", "Nursing", "Medical", "Senior Staff.",
    " Manual", "", "Research"};

const std::vector<std::string> kTenancyAgreements = {
    "Licence", "LICENCE", "Assured Shorthold", "Short let", "short let.", "Service Occupancy",
    "Periodic tenancy", "Holiday let", "", "Licence to occupy (staff)"};

const std::vector<std::string> kEmployers = {
    "University", "UNIVERSITY", "NHS Trust", "N.H.S. Trust", "Agency", "Self", "Hospital", "City Council",
    "", "Contractor Ltd", " Research Inst"};

const std::vector<std::string> kSites = {
    "North Campus", "NORTH CAMPUS", "north campus.", "South Site", " South Site", "Hospital Site",
    "Riverside", "Riverside.", "Town Centre"};

const std::vector<std::string> kBuildings = {
    "Elm House", "ELM HOUSE", "Oak Court", "Oak Court.", "Beech Hall", " Ash Lodge", "Maple Flats",
    "Cedar Block", "Willow House", "The Old Rectory", "Rowan Court", "Hazel Mews"};

const std::vector<std::string> kUnitTypes = {
    "Single", "SINGLE", "single room", "Double", "Double.", "Studio", " Studio", "Flat", "Family flat",
    "En-suite", "Twin", "Bedsit"};

const std::vector<std::string> kConditions = {"Good", "Fair", "Poor", "New", "Needs attention", "good", ""};

// \xDF is sharp s, split from the e as above. Entries carry no house number because setAddress
// puts one in front.
const std::vector<std::string> kStreets = {
    "Acacia Avenue", "High Street", "Station Road", "Church Lane", "Mill Road", "The Green", "Park View",
    "Queen's Road", "Rue de la Paix", "Hauptstra\xDF" "e", "Calle Mayor", "London Road"};

const std::vector<std::string> kTowns = {
    "Cambridge", "Leeds", "CARDIFF", "Glasgow", "Bristol", "Norwich", "York", "Paris", "M\xFCnchen",
    "M\xE1laga", "Cork", "Exeter", "Swansea"};

const std::vector<std::string> kBanks = {
    "Barclays", "Lloyds", "LLOYDS BANK", "NatWest", "HSBC", "Halifax", "Nationwide B.S.", "Santander",
    "Co-operative Bank", "Royal Bank of Scotland"};

const std::vector<std::string> kPaymentNarratives = {
    "Payment - thank you", "Standing order received", "Cash", "CHEQUE", "Payment received from payroll deduction",
    "Bank transfer ref 20051234", " Payment", "Part payment", "Paid at office.", ""};

const std::vector<std::string> kOtherCharges = {
    "Replacement key", "Damage to door", "Cleaning charge", "Late payment fee", "Telephone",
    "Lost fob - replacement charged at standard rate", "Laundry", "Guest night"};

// appendWaitingList keeps 45 characters. Only the arrears entry is longer; its cut falls just
// after "10.00 ", leaving a blank at the end.
const std::vector<std::string> kNotes = {
    "Quiet resident.", "Has a cat - permission given", "PREFERS GROUND FLOOR",
    "Arrears agreement in place; pays extra 10.00 a month until cleared",
    "Contact via department office", "Key returned late", "See file note of 12/03/2009"};

const std::vector<std::string> kInventoryItems = {
    "Bed", "Wardrobe", "Desk", "Chair", "Curtains", "Kettle", "Fridge", "Mattress protector", "Bookcase"};

}  // namespace dorven::sample::texts
