// Record pools and the event queue.
#include "kernel/scheduler/event_queue.h"

#include <cstdlib>
#include <cstring>

#include "kernel/front_end.h"
#include "kernel/loader/image_header.h"
#include "kernel/kernel.h"
#include "kernel/cancel_guard.h"
#include "kernel/runtime.h"
#include "kernel/services.h"

namespace {

EventQueueState& q() { return kernel().queue; }

// Makes t the only, and so the last, transaction of a new distinct time. The child links are not
// set here, so the pool has to hand out cleared nodes. The caller hangs the node into the tree.
time_node* new_node(transaction* t, time_node* parent) {
    time_node* n = q().nodes.take();
    n->time = t->time;
    n->last = t;
    n->parent = parent;
    t->node = n;
    return n;
}

void link_after(transaction* t, transaction* before) {
    t->prev = before;
    t->next = before->next;
    if (before->next) before->next->prev = t;
    before->next = t;
}

void link_at_head(transaction* t) {
    t->prev = nullptr;
    t->next = q().head;
    if (q().head) q().head->prev = t;
    q().head = t;
}

// Puts `with` (possibly null) into the tree in the place of `n`.
void replace_node(time_node* n, time_node* with) {
    // Only the link from above changes. The children of n stay attached to n, so a caller that
    // removes a node with two subtrees must move them itself.
    if (with) with->parent = n->parent;
    if (!n->parent)
        q().root = with;
    else if (n->parent->left == n)
        n->parent->left = with;
    else
        n->parent->right = with;
}

// Field by field: a memset of the record would be a loop, which costs an
// emulator one pass through translated code per iteration, on every event.
void clear_transaction(transaction* t) {
    t->time = t->repeat = 0;
    t->spare = t->flags = t->size = 0;
    t->value = t->target = t->flag_place = t->attribute_place = t->second_signal = nullptr;
    t->event_list = t->active_list = nullptr;
    t->prev = t->next = t->chain_prev = t->chain_next = nullptr;
    t->node = nullptr;
    std::memset(t->inline_value, 0, sizeof t->inline_value);
}

time_node* leftmost(time_node* n) {
    while (n && n->left) n = n->left;
    return n;
}

}  // namespace

EventQueueState& event_queue() { return kernel().queue; }

int compare_time(sim_time a, sim_time b) { return a < b ? -1 : a > b ? 1 : 0; }

void time_add(sim_time* a, const sim_time* b) { *a += *b; }

// Up to 4 value bytes fit the record's inline field and come from the pool; longer values extend a
// heap block past the record. The size field is left 0 either way: the caller must store the size,
// because give_transaction decides by that field between pool and free.
transaction* take_transaction(uint32_t size) {
    if (size <= 4) {
        transaction* t = q().transactions.take_uncleared();
        clear_transaction(t);
        return t;
    }
    // Without this test the sum below could wrap around 32 bits and allocate a block far shorter
    // than the value.
    if (size > UINT32_MAX - vx::TRANS_INLINE_VALUE) {
        printf("(%u) ", size);
        fatal_error("S0004 : Out of memory");
    }
    auto* t = static_cast<transaction*>(sim_alloc(vx::TRANS_INLINE_VALUE + size));
    std::memset(static_cast<void*>(t), 0, vx::TRANS_INLINE_VALUE + size);
    return t;
}

void give_transaction(transaction* t) {
    if (t->size < 5)
        q().transactions.give(t);
    else
        free(t);
}

// Queues t, whose time must be absolute by now, behind the transactions of the same time. The
// branches before the last one avoid a tree search for the earliest and the latest time. In each
// of them the node pointer ends up on the last transaction of its time and on no other. The
// argument after concerns the target chain only: it is null or a member of the chain that t
// belongs to.
void insert_transaction(transaction* t, transaction* after) {
    EventQueueState& s = q();
    transaction* tail = s.earliest_tail;
    t->node = nullptr;
    if (!s.head) {
        t->prev = t->next = nullptr;
        s.head = t;
        s.earliest_tail = t;
        s.root = s.latest = new_node(t, nullptr);
    } else if (t->time == tail->time) {
        link_after(t, tail);
        // The node of the earliest time moves from the old tail to t; the tree itself does not
        // change.
        time_node* n = tail->node;
        tail->node = nullptr;
        n->last = t;
        t->node = n;
        s.earliest_tail = t;
    } else if (t->time < tail->time) {
        time_node* parent = tail->node;  // the leftmost node
        // The tail's node is the leftmost one, so its left link is free and no search is needed.
        parent->left = new_node(t, parent);
        link_at_head(t);
        s.earliest_tail = t;
    } else if (t->time > s.latest->time) {
        // A time after every queued one: the rightmost node gets a right
        // child, as the search from the root would hang it, without the
        // search, which increasing times would make as long as the queue.
        time_node* parent = s.latest;
        parent->right = s.latest = new_node(t, parent);
        link_after(t, parent->last);
    } else if (t->time == s.latest->time) {
        // The latest time again (the elements of one stimulus line): its
        // node is at hand, where the search would walk the right spine that
        // increasing times make.
        time_node* n = s.latest;
        n->last->node = nullptr;
        link_after(t, n->last);
        n->last = t;
        t->node = n;
    } else {
        time_node* parent = nullptr;
        time_node* cur = s.root;
        while (cur && cur->time != t->time) {
            parent = cur;
            cur = t->time < cur->time ? cur->left : cur->right;
        }
        if (cur) {
            // The time is already indexed, so t only takes over as its last transaction.
            transaction* last = cur->last;
            last->node = nullptr;
            link_after(t, last);
            cur->last = t;
            t->node = cur;
        } else {
            time_node* n = new_node(t, parent);
            if (t->time < parent->time)
                parent->left = n;
            else
                parent->right = n;
            // The node of the next earlier time: the nearest ancestor that
            // holds n in its right subtree.
            time_node* a = n;
            while (a->parent && a->parent->left == a) a = a->parent;
            // For example, with 10 at the root and 30 to its right, a new 20 hangs left of 30. The
            // climb passes from 20 to 30 and stops there, as 30 is a right child; its parent 10 is
            // the earlier time, and t goes behind the last transaction of 10.
            time_node* pred = a->parent;
            if (pred)
                link_after(t, pred->last);
            else
                link_at_head(t);  // not reached: earlier times go left of the tail
        }
    }

    // Targets with equal low 13 address bits share a chain, so code that walks one has to compare
    // the target of every transaction. With after null, t becomes the first of the chain.
    transaction*& chain = target_chain(t->target);
    if (!after) {
        t->chain_prev = nullptr;
        t->chain_next = chain;
        if (chain) chain->chain_prev = t;
        chain = t;
    } else {
        t->chain_prev = after;
        t->chain_next = after->chain_next;
        if (after->chain_next) after->chain_next->chain_prev = t;
        after->chain_next = t;
    }
}

// Takes t off the time index; t must hold a node. The list links of t are still read here, so this
// has to run before t leaves the event list.
ORV_OFF_HOT_PATH void remove_time_node(transaction* t) {
    time_node* n = t->node;
    t->node = nullptr;
    // Another transaction of the same time remains: it inherits the node, and the tree keeps its
    // shape.
    if (t->prev && t->prev->time == t->time) {
        t->prev->node = n;
        n->last = t->prev;
        return;
    }
    // The latest node has no right child, so the search for its successor in this role need only
    // look left and up. When it was the only node, latest becomes null.
    if (n == q().latest) {
        // The rightmost node; the next later time is none, the next earlier
        // one the rightmost of its left subtree, else its parent.
        time_node* before = n->left;
        while (before && before->right) before = before->right;
        q().latest = before ? before : n->parent;
    }
    if (!n->left || !n->right) {
        replace_node(n, n->left ? n->left : n->right);
    } else {
        // With two children the next later node takes the place of n. Take 20 with children 10 and
        // 40, where 40 has 30 on its left: 30 is detached, gets 40 on its right and 10 on its
        // left, and then replaces 20. As s has no left child, its right subtree can simply move
        // up.
        time_node* s = leftmost(n->right);  // the next later time
        if (s != n->right) {
            replace_node(s, s->right);
            s->right = n->right;
            s->right->parent = s;
        }
        s->left = n->left;
        s->left->parent = s;
        replace_node(n, s);
    }
    q().nodes.give(n);
}

void remove_transaction(transaction* t) {
    EventQueueState& s = q();
    // The index comes first, because the new earliest tail is looked up in a tree that must no
    // longer contain the time of t.
    if (t->node) remove_time_node(t);
    if (t == s.earliest_tail) {
        if (t->prev) {
            // Everything in front of the earliest tail has the same, earliest time, so the one
            // before it is the new tail.
            s.earliest_tail = t->prev;
        } else if (t->next) {
            // t was alone at the earliest time; the leftmost remaining node now stands for the
            // earliest one.
            time_node* first = leftmost(s.root);
            s.earliest_tail = first ? first->last : nullptr;
        } else {
            s.earliest_tail = nullptr;
        }
    }
    if (t->prev)
        t->prev->next = t->next;
    else
        s.head = t->next;
    if (t->next) t->next->prev = t->prev;
    if (t->chain_prev)
        t->chain_prev->chain_next = t->chain_next;
    else
        target_chain(t->target) = t->chain_next;
    if (t->chain_next) t->chain_next->chain_prev = t->chain_prev;
    give_transaction(t);
}

// Cancels the transactions of target from first to the end of the chain and leaves those before
// first alone. first may be null or belong to another target that shares the chain.
void cancel_target_chain(transaction* first, const uint8_t* target) {
    transaction* t = first;
    while (t && t->target != target) t = t->chain_next;
    if (!t) return;
    for (transaction* x = t->chain_next; x;) {
        // Read before the removal, which gives the record back.
        transaction* next = x->chain_next;
        if (x->target == target) remove_transaction(x);
        x = next;
    }
    remove_transaction(t);
}

// Removes the target's transactions due at time or later and returns the last earlier one, or
// null. With 10, 20 and 30 queued, a time of 20 removes 20 and 30 and returns the one at 10, which
// can then serve as the after argument of insert_transaction. The scan stops at the first late
// one, so the target's transactions must stand in time order in the chain.
transaction* preempt_transactions(const uint8_t* target, sim_time time) {
    transaction* last = nullptr;
    for (transaction* t = target_chain(target); t; t = t->chain_next) {
        if (t->target != target) continue;
        if (t->time < time) {
            last = t;
            continue;
        }
        for (transaction* x = t; x;) {
            transaction* next = x->chain_next;
            if (x->target == target) remove_transaction(x);
            x = next;
        }
        break;
    }
    return last;
}

transaction* reject_inertial(const uint8_t* target, const uint8_t* value, transaction* last) {
    if (!last) return nullptr;
    const sim_time now = sim_now();
    bool keep = true;
    const uint8_t* reference = value;  // null: the reference is a null value
    transaction* result = last;
    for (transaction* t = target_chain(target); t;) {
        // t may be removed below, so its successor is fetched now.
        transaction* next = t->chain_next;
        bool at_last = t == last;
        if (t->target == target) {
            if (t->flags & vx::TF_MARKER) {
                reference = (t->flags & vx::TF_NULL) ? nullptr : t->value;
                t->flags &= ~uint32_t(vx::TF_MARKER);
            } else {
                bool is_null = t->flags & vx::TF_NULL;
                bool matches = is_null ? reference == nullptr
                                       : reference != nullptr &&
                                             std::memcmp(t->value, reference, t->size) == 0;
                if (!(keep && matches) && t->time != now) {
                    remove_transaction(t);
                    keep = false;
                    if (at_last) result = nullptr;
                }
            }
        }
        if (at_last) break;
        t = next;
    }
    return result;
}

void clear_event_queue() {
    EventQueueState& s = q();
    for (transaction* t = s.head; t;) {
        transaction* next = t->next;
        // Each node hangs on exactly one transaction, the last of its time, so walking the list
        // also returns the whole tree.
        if (t->node) s.nodes.give(t->node);
        give_transaction(t);
        t = next;
    }
    s.head = s.earliest_tail = nullptr;
    s.root = s.latest = nullptr;
    // The chains still point to records that were just given back.
    std::memset(s.chains, 0, sizeof s.chains);
}

void check_event_list() {
    transaction* prev = nullptr;
    // Equal neighbouring times are allowed; a falling time or a back link that does not match ends
    // the check with a fatal error.
    for (transaction* t = q().head; t; prev = t, t = t->next)
        if (t->prev != prev || (prev && prev->time > t->time)) fatal_error("Internal error");
}

void check_time_index() {
    // Depth first with an explicit stack: the tree is never rebalanced.
    time_node* n = q().root;
    if (n && n->parent) fatal_error("Internal Error");
    time_node* rightmost = n;
    while (rightmost && rightmost->right) rightmost = rightmost->right;
    // insert_transaction relies on latest instead of searching, so it must agree with the real
    // rightmost node.
    if (q().latest != rightmost) fatal_error("Internal Error");
    while (n) {
        // Node and last transaction must point to each other; this catches a node pointer that was
        // not handed on.
        if (!n->last || n->last->node != n) fatal_error("Internal Error");
        if ((n->left && n->left->parent != n) || (n->right && n->right->parent != n))
            fatal_error("Internal Error");
        if (n->left) {
            n = n->left;
            continue;
        }
        if (n->right) {
            n = n->right;
            continue;
        }
        // Climb to the first ancestor with an unvisited right subtree.
        for (;;) {
            // Coming up from a left child leads into the right subtree, if there is one; coming up
            // from a right child means this parent is finished too. The walk ends above the root.
            time_node* p = n->parent;
            if (!p) {
                n = nullptr;
                break;
            }
            if (p->left == n && p->right) {
                n = p->right;
                break;
            }
            n = p;
        }
    }
}

// ---- plain allocation for compiled code ---------------------------------------

ORV_SERVICE_ENTRY void* kernel_malloc(uint32_t size) { return sim_alloc(size); }

ORV_SERVICE_ENTRY void kernel_free(void* block) {
    without_cancellation([&] { free(block); });
}

ORV_SERVICE_ENTRY void free_and_clear(void** cell) {
    free(*cell);
    *cell = nullptr;
}
