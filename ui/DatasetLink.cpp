#include "ui/DatasetLink.h"

#include <utility>

namespace tellaro::ui {

void DatasetLink::Bind(db::Dataset* dataset, Listener listener)
{
    if (m_dataset && m_id >= 0)
        m_dataset->Unsubscribe(m_id);
    Detach();
    if (!dataset)
        return;
    m_target = std::make_shared<Target>(Target { std::move(listener) });
    m_dataset = dataset;
    m_id = dataset->Subscribe([target = m_target](db::DatasetEvent event) {
        if (target->listener)
            target->listener(event);
    });
}

void DatasetLink::Detach()
{
    if (m_target)
        m_target->listener = nullptr;
    m_target.reset();
    m_dataset = nullptr;
    m_id = -1;
}

} // namespace tellaro::ui
