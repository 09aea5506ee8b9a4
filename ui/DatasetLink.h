#pragma once

#include "db/Dataset.h"

#include <functional>
#include <memory>

namespace tellaro::ui {

// A control's subscription to the dataset's events. Rebinding ends the old
// subscription (its dataset must still exist then); Detach and the
// destructor only silence it and never touch the dataset, so a control may be
// destroyed before or after the dataset it shows (a window's members go
// before its child widgets). A silenced subscription stays in the dataset
// and does nothing.
class DatasetLink
{
public:
    using Listener = std::function<void(db::DatasetEvent)>;

    DatasetLink() = default;
    ~DatasetLink() { Detach(); }
    DatasetLink(const DatasetLink&) = delete;
    DatasetLink& operator=(const DatasetLink&) = delete;

    // Delivers the dataset's events to listener (dataset nullptr: none).
    void Bind(db::Dataset* dataset, Listener listener);
    void Detach();

private:
    struct Target
    {
        Listener listener;
    };

    db::Dataset* m_dataset = nullptr;
    int m_id = -1;
    std::shared_ptr<Target> m_target;
};

} // namespace tellaro::ui
