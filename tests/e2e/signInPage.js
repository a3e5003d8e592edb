'use strict';
// The sign-in screen and the main layout as a person sees them: found by their visible texts.

const assert = require('node:assert/strict');
const { APP_ORIGIN } = require('./harness');

const TIMEOUT = 15000;

async function openApp(page) {
  await page.goto(`${APP_ORIGIN}/`);
}

function signInScreen(page) {
  return {
    loginTab: page.getByRole('button', { name: 'Вход', exact: true }),
    registerTab: page.getByRole('button', { name: 'Регистрация', exact: true }),
    identifier: page.getByPlaceholder('Email или имя пользователя', { exact: true }),
    email: page.getByPlaceholder('Email', { exact: true }),
    username: page.getByPlaceholder('Имя пользователя', { exact: true }),
    password: page.getByPlaceholder('Пароль', { exact: true }),
    signupCode: page.getByPlaceholder('Код приглашения', { exact: true }),
    loginButton: page.getByRole('button', { name: 'Войти', exact: true }),
    registerButton: page.getByRole('button', { name: 'Создать аккаунт', exact: true }),
  };
}

async function expectSignInScreen(page) {
  await page.getByRole('button', { name: 'Регистрация', exact: true }).waitFor({ timeout: TIMEOUT });
  assert.equal(await page.getByTitle('Друзья', { exact: true }).count(), 0, 'the main layout is still drawn');
}

async function expectMainLayout(page) {
  for (const title of ['Друзья', 'Каналы', 'Создать пространство', 'Войти по приглашению', 'Профиль']) {
    await page.getByTitle(title, { exact: true }).waitFor({ timeout: TIMEOUT });
  }
  assert.equal(await page.getByPlaceholder('Пароль').count(), 0, 'the sign-in screen is still drawn');
}

async function register(page, { email, username, password, signupCode }) {
  const screen = signInScreen(page);
  await screen.registerTab.click();
  await screen.email.fill(email);
  await screen.username.fill(username);
  await screen.password.fill(password);
  if (signupCode !== undefined) await screen.signupCode.fill(signupCode);
  await screen.registerButton.click();
}

async function login(page, identifier, password) {
  const screen = signInScreen(page);
  await screen.loginTab.click();
  await screen.identifier.fill(identifier);
  await screen.password.fill(password);
  await screen.loginButton.click();
}

// The one error box of the card: waits until it reads `text`.
async function expectError(page, text) {
  await page.getByText(text, { exact: true }).waitFor({ timeout: TIMEOUT });
}

function storedRefresh(page) {
  return page.evaluate(() => localStorage.getItem('tovik-refresh'));
}

module.exports = {
  openApp, signInScreen, expectSignInScreen, expectMainLayout, register, login, expectError, storedRefresh,
};
