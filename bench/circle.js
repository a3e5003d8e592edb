'use strict';
// A circle of friends for the benches that need many conversations: Анна and `size` friends on the
// reference service, each friendship's direct-message channel known, and the ways to fill those
// channels and read them from outside the program (as the friends' own programs and another
// program of Анна's would).

const { apiAs, serviceControl } = require('../tests/e2e/harness');
const { account, makeFriends } = require('../tests/e2e/people');

// Russian first names, so the sidebar looks like a user's (and sorts like one).
const NAMES = ['Борис', 'Вера', 'Галина', 'Денис', 'Евгений', 'Жанна', 'Зоя', 'Игорь', 'Кира', 'Лев',
  'Мария', 'Никита', 'Олег', 'Полина', 'Роман', 'Светлана', 'Тимур', 'Ульяна', 'Фёдор', 'Юлия'];

async function directChannel(a, b) {
  const spaces = await apiAs(a.token, 'GET', '/spaces');
  const dm = spaces.find((s) => s.isDm && s.members.some((m) => m.id === b.id));
  return dm.channels.find((c) => c.type === 'TEXT').id;
}

async function startCircle(size) {
  if (size > NAMES.length) throw new Error(`a circle holds at most ${NAMES.length} friends`);
  const anna = await account('anna', 'Анна');
  const friends = [];
  for (const name of NAMES.slice(0, size)) {
    const friend = await account('friend', name);
    await makeFriends(anna, friend);
    friend.channelId = await directChannel(anna, friend);
    friends.push(friend);
  }
  return {
    anna,
    friends,
    // `count` numbered messages from `friend` (or from Анна) in their channel, in one go.
    seed: (friend, count, author = friend) => serviceControl('/seed-messages', { username: author.username, channelId: friend.channelId, count }),
    // The latest message of the friend's channel, as the service lists it.
    async latest(friend) {
      const [last] = await apiAs(anna.token, 'GET', `/channels/${friend.channelId}/messages?limit=1`);
      return last;
    },
    // Анна has read every conversation to its end, as if in another program of hers.
    async readAll() {
      for (const friend of friends) {
        const last = await this.latest(friend);
        if (last) await apiAs(anna.token, 'POST', `/channels/${friend.channelId}/read`, { messageId: last.id });
      }
    },
  };
}

module.exports = { startCircle };
