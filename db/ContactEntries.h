#pragma once

#include <string>
#include <vector>

namespace tellaro::db {

// One of a contact's numbers as an address book gives it, with the kind of
// number the book names ("work", "cell", "home fax"; empty when it names none).
struct LabelledNumber
{
    std::string number;
    std::string label;
};

// A phone-book entry: a name and a number.
struct ContactEntry
{
    std::string name;
    std::string number;
};

// The phone-book entries of one contact, one for every number, so that none
// is dropped: a contact with one number is one entry under its name; with
// several, each entry's name says which number it is: "Ann (work)",
// "Ann (cell)"; a kind named twice is counted ("Ann (cell)", "Ann (cell 2)"),
// a number without one is named by its place ("Ann (3)"). Empty numbers and
// a number given twice count once. A contact without a number is one entry
// with an empty number.
std::vector<ContactEntry> EntriesOf(const std::string& name, const std::vector<LabelledNumber>& numbers);

} // namespace tellaro::db
